// Writes calibrated stacks into the folder given as the argument, and prints
// for each the calibration ImageJ gives it: name|unit|width|height|interval|time unit|spacing
dir = getArgument();

function report(name) {
  getPixelSize(unit, pw, ph, pd);
  Stack.getUnits(x, y, z, t, v);
  print(name + "|" + unit + "|" + d2s(pw, 12) + "|" + d2s(ph, 12) + "|" + d2s(Stack.getFrameInterval(), 12) + "|" + t + "|" + d2s(pd, 12));
}

newImage("time", "16-bit ramp", 40, 12, 6);
run("Properties...", "channels=1 slices=1 frames=6 unit=um pixel_width=0.25 pixel_height=0.5 voxel_depth=1");
Stack.setFrameInterval(0.5);
saveAs("Tiff", dir + "/time.tif");
report("time.tif");
close();

newImage("depth", "8-bit ramp", 16, 8, 4);
run("Properties...", "channels=1 slices=4 frames=1 unit=mm pixel_width=0.125 pixel_height=0.125 voxel_depth=2");
saveAs("Tiff", dir + "/depth.tif");
report("depth.tif");
close();

newImage("fast", "32-bit ramp", 16, 8, 3);
run("Properties...", "channels=1 slices=1 frames=3 unit=nm pixel_width=64 pixel_height=64 voxel_depth=1");
Stack.setFrameInterval(20);
Stack.setTUnit("ms");
saveAs("Tiff", dir + "/fast.tif");
report("fast.tif");
close();
