// The reference for `vyrsample straighten --compat imagej`: an 8-bit test
// image and ImageJ's Straighten of a segmented line across it, saved as
// TIFF into the folder given first.
//   xvfb-run -a java -jar ij.jar -batch imagej-straighten.ijm "OUT WIDTH X0 Y0 X1 Y1 ..."
args = split(getArgument(), " ");
out = args[0];
w = parseInt(args[1]);
n = (args.length - 2) / 2;
xs = newArray(n);
ys = newArray(n);
for (i = 0; i < n; i++) {
  xs[i] = parseFloat(args[2 + 2 * i]);
  ys[i] = parseFloat(args[3 + 2 * i]);
}
newImage("input", "8-bit black", 200, 160, 1);
for (y = 0; y < 160; y++) {
  for (x = 0; x < 200; x++) {
    setPixel(x, y, round(128 + 100 * sin(x / 9) * cos(y / 7) + 0.1 * x));
  }
}
saveAs("Tiff", out + "/input.tif");
makeSelection("polyline", xs, ys);
run("Line Width...", "line=" + w);
run("Straighten...", "title=straight line=" + w);
saveAs("Tiff", out + "/straight.tif");
