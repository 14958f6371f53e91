// Opens each image named in the argument (paths separated by commas) and
// prints the scale ImageJ reads: path|x unit|pixel width|pixel height|y unit|pages
paths = split(getArgument(), ",");
for (i = 0; i < paths.length; i++) {
  open(paths[i]);
  getPixelSize(unit, pw, ph);
  Stack.getUnits(x, y, z, t, v);
  print(paths[i] + "|" + unit + "|" + d2s(pw, 12) + "|" + d2s(ph, 12) + "|" + y + "|" + nSlices);
  close();
}
