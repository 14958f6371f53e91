// VyrPyModuleDocs.cpp: the docstrings of the extension module's classes and
// methods (VyrPyModuleDocs.h), kept apart from the bindings that use them.
// The examples run as doctests (python/tests/test_docs.py).
#include "VyrPyModuleDocs.h"

namespace vyrpy::docs {

// The examples run in order on one array. Row 1 of the 3 x 4 array holds 4 to 7, and the
// horizontal line puts its four samples exactly on those pixels, so bilinear reading returns them
// unchanged. The injection changes `pixels` itself because a C-contiguous array is wrapped, not
// copied, and it leaves row 2 alone, which is why the last line still reads 8 to 11. By the
// nearest-pixel rule x = 2.5 belongs to pixel 3 and x = -0.5 to pixel 0, still inside.
const char* const kModuleDoc = R"doc(Profiles along lines, circles and arcs of numpy images.

A region is bound to one image and defined by a few integer pixel points:
the two end points of a line, the centre and a point of a circle, three
points of an arc. It computes double-precision sample points along its path
once and reuses them, reads the image's values at them (a profile), writes
values back along the path (injection) and reports a bounding rectangle.

Coordinates: x runs along the width (the array's second axis), y along the
height (its first axis). The centre of pixel ``array[j, i]`` is the point
(i, j), and a sample's nearest pixel is (floor(x), floor(y)), each one more
where the coordinate lies half a pixel or more past it.
A sample whose nearest pixel lies outside the image reads 0 and is skipped
on injection.

Classes
-------
Image
    A numpy array wrapped without copying. Every argument that takes an
    Image also takes a numpy array, wrapped on the spot.
Line, Circle, Arc
    The regions; `Region` is their common base.
RoiCoords
    A region's integer points with their thickness and label.
Path, InclusiveLine
    Polylines and lines through points given in floats, sampled as
    profiles are measured.
Sampled
    The common base of the regions and the paths: `samples`, `extract`,
    `inject`, `bounding_rect` and `copy`.

Constants
---------
REDUCTIONS, MODES
    The names ``extract`` takes for `reduce` and `mode`, in order.

Functions
---------
profile_line
    A drop-in for ``skimage.measure.profile_line``.

Every ``extract`` also reads through the profile layer: bands of parallel
paths (``width``) with a reduction across them, nearest, linear or cubic
reading, and scipy's border modes.

Examples
--------
>>> import numpy as np
>>> import vyrsampler
>>> pixels = np.arange(12, dtype=np.uint8).reshape(3, 4)
>>> image = vyrsampler.Image(pixels)
>>> line = vyrsampler.Line(image, (0, 1), (3, 1))
>>> line.extract().tolist()
[4.0, 5.0, 6.0, 7.0]
>>> line.inject(99)
>>> pixels[1].tolist()
[99, 99, 99, 99]
>>> vyrsampler.Line(pixels, (0, 2), (3, 2)).extract().tolist()
[8.0, 9.0, 10.0, 11.0]
)doc";

// The example covers both sides of the layout rule. Its uint16 array has rows 640 * 3 = 1920
// samples apart and pixels 3 apart. The cut-out [100:200, 50:300] keeps both distances, and the
// plane [..., 0] keeps them too with one channel per pixel, so neither is copied. Reversing the
// rows makes the row distance -1920, which is not positive, so that view is copied and refuses
// injection. Width and height come out as 640 and 480 because the array's first axis is y.
const char* const kImageDoc = R"doc(A numpy array of pixels, wrapped without copying where its layout allows.

Parameters
----------
array : numpy.ndarray
    Of shape (height, width) or (height, width, channels) with 1 to 4
    channels, of dtype uint8, uint16, float32 or float64 in the machine's
    byte order. The image reads and writes this array itself and keeps it
    alive; a read-only array can be profiled but not injected into.
copy : bool, keyword only
    True reads a C-contiguous copy of the array taken now, as for a layout
    it cannot describe: later changes of the array are not seen, injection
    is refused, and cubic profiles skip the scan of the pixels below.

Raises
------
TypeError
    For an object that is not a numpy array, or another dtype.
ValueError
    For another number of dimensions or channels, or an empty array.

Notes
-----
Arrays whose pixels hold adjacent channels, with pixels and rows a
positive whole number of samples apart, are wrapped without copying:
C-contiguous arrays and views such as ``a[100:200, 50:300]``, a channel
plane ``rgb[..., 0]``, ``a[:, ::2]`` and ``a.T`` (the views that are not
packed rows are read and written point by point, a little slower). Other
layouts (``a[::-1]``, ``rgb[..., ::-1]``, broadcast or unaligned memory)
are copied when the image is made: the image then reads that copy, does
not see later changes of the array, and refuses injection. `copied` tells
which.

The array is checked on every call: once its memory, shape, strides or
dtype changed under the image (``a.data = ...``, ``a.shape = ...``), the
calls raise ValueError; numpy refuses to resize it while the image lives.

Cubic profiles (order 3) read the image's spline coefficients, which the
image keeps for the next ones (one set by default, more within
``set_coefficient_cache_limit``; `coefficient_bytes` tells what is kept):
they are made once, not on every call. Injections through the image drop
them. Writes through the numpy array are seen too: before each cubic
profile of a wrapped array the image compares a 64-bit digest of its pixels
with the one its coefficients were made of (a scan of the pixels, far
cheaper than making the coefficients, but as long as the image); an image
that reads a copy skips that scan. A plain array passed to ``profile_line``
is wrapped anew on each call and keeps nothing: wrap it in an Image once.

Images of the same memory (two Images of one array, overlapping views,
``copy.copy``) share one pixel lock: an injection through one never meets
an extraction or a copy through another halfway. ``copy.copy`` gives
another Image of the same array, ``copy.deepcopy`` an Image of a copy of
the pixels, and a pickle keeps the pixels with their dtype and shape.

Examples
--------
>>> import numpy as np
>>> import vyrsampler
>>> pixels = np.zeros((480, 640, 3), dtype=np.uint16)
>>> image = vyrsampler.Image(pixels)
>>> image.width, image.height, image.channels, image.dtype
(640, 480, 3, dtype('uint16'))
>>> image.array is pixels
True
>>> vyrsampler.Image(pixels[100:200, 50:300]).copied
False
>>> vyrsampler.Image(pixels[..., 0]).copied
False
>>> vyrsampler.Image(pixels[::-1]).copied
True
)doc";

// The defaults quoted here, thickness 1.0 and label 0, are set by the constructor binding in
// BindRoiCoords, and the printed form is made by Repr there; the example fails if either changes
// without this text. len() counts points, not coordinates, hence 2 for two pairs. With no
// arguments the points default to an empty tuple, giving a RoiCoords of length 0. Note the two
// sources of zero: a new object starts at thickness 1.0, a reset region at 0.0.
const char* const kRoiCoordsDoc = R"doc(The logical coordinates of a region: integer points and two attributes.

Parameters
----------
points : iterable of (int, int), optional
    The pixel points (x, y) that define the region, each coordinate a
    32-bit integer.
thickness : float, optional
    How wide the path is drawn or measured, in pixels; 1.0 by default.
label : int, optional
    An identifier for the region, a 32-bit integer; 0 by default.

Notes
-----
The regions carry both attributes with their points and never interpret
them; `Region.reset` sets both to zero.

Examples
--------
>>> import vyrsampler
>>> coords = vyrsampler.RoiCoords([(0, 0), (9, 0)], label=7)
>>> coords
RoiCoords([(0, 0), (9, 0)], thickness=1.0, label=7)
>>> coords.points, len(coords)
([(0, 0), (9, 0)], 2)
)doc";

// The two shapes agree here only because the line is horizontal: the Line counts 3 + 1 = 4 samples
// and the Path ceil(3 + 1) = 4, at the same points. On a diagonal they differ. From (0, 0) to (3,
// 4) a Line takes ceil(hypot(4, 5)) = 7 samples and stops short of the end, while a Path takes
// ceil(5 + 1) = 6 and ends on it. An example with a slanted line would therefore not show equal
// profiles.
const char* const kSampledDoc = R"doc(The common base of the regions and the paths.

What `Region` (`Line`, `Circle`, `Arc`) and `Path` (`InclusiveLine`)
share: an `Image`, kept alive, sample points along a path, and reading,
writing and the bounding rectangle along them. It is not made itself.

Examples
--------
>>> import numpy as np
>>> import vyrsampler
>>> pixels = np.arange(12, dtype=np.uint8).reshape(3, 4)
>>> shapes = [vyrsampler.Line(pixels, (0, 1), (3, 1)), vyrsampler.Path(pixels, [(0, 1), (3, 1)])]
>>> [isinstance(s, vyrsampler.Sampled) for s in shapes]
[True, True]
>>> [s.extract().tolist() for s in shapes]
[[4.0, 5.0, 6.0, 7.0], [4.0, 5.0, 6.0, 7.0]]
)doc";

// The figure of 3000 samples is written out by hand, while `_set_gil_threshold` can move the limit
// at run time, so the text describes the default and has to be edited along with it. The sharing
// of images after unpickling comes from pickle itself: the state of each region holds the Image
// object, and pickle stores an object once per dump. Regions written by separate dumps come back
// with separate images, so an injection through one is then not seen by the other.
const char* const kRegionDoc = R"doc(The common base of `Line`, `Circle` and `Arc`, a `Sampled`.

A region is bound to one `Image` (and keeps it, and so its array, alive).
Its samples are computed the first time they are needed and reused until the
logical coordinates change; `set_samples` installs samples of your own.

Notes
-----
Operations on one region are serialised; on one memory, extractions run
side by side and an injection waits for them. Calls whose work reaches
3000 samples (computing samples, extraction, injection, copies) release
the GIL, so that threads profile at once; smaller calls keep it, which is
faster than handing it around.

A region pickles with its image (pixels included), logical coordinates and
stored samples; regions pickled together that share an image share it
again when unpickled.

A region that cannot be sampled (a line outside the image, an arc of
collinear points, ...) raises ValueError from `samples`, `extract` and
`inject`, naming the reason.
)doc";

// The first line has 4 - 2 + 1 = 3 samples. The second reaches x = 40 in an image 10 wide and is
// refused; the limit in the message is 10 and not 9 because an axis-parallel line may touch x =
// width. A doctest skips the body of a traceback but compares the exception line, so this text
// must follow the wording of CVyrPyLine::WhyNoSamples and of the bounds description it appends,
// character for character.
const char* const kSamplesDoc = R"doc(The sample points along the path.

Returns
-------
numpy.ndarray
    A new (N, 2) float64 array of x, y, in the order of travel.

Raises
------
ValueError
    When a region cannot be sampled; the message says why. A path always
    can.

Examples
--------
>>> import numpy as np
>>> import vyrsampler
>>> image = vyrsampler.Image(np.zeros((10, 10), dtype=np.uint8))
>>> vyrsampler.Line(image, (2, 5), (4, 5)).samples().tolist()
[[2.0, 5.0], [3.0, 5.0], [4.0, 5.0]]
>>> vyrsampler.Line(image, (2, 5), (40, 5)).samples()
Traceback (most recent call last):
    ...
ValueError: cannot sample this Line: the line from (2, 5) to (40, 5) lies outside the 10 x 10 image: a horizontal or vertical line must lie within 0 <= x <= 10 and 0 <= y <= 10
)doc";

// Samples are installed by hand to get fractional positions, since the line's own fall on whole
// pixels. At x = 0.25 the linear value is 0.75 * 0 + 0.25 * 10 = 2.5, at 2.5 it is 25; nearest
// reading takes pixels 0 and 3. In the band of three, [8, 4, 0] is column 0 read in rows 2, 1, 0,
// with mean 4. With width 5 the two outermost paths leave the image and repeat the border rows: (8
// + 8 + 4 + 0 + 0) / 5 = 4, and the flags stay True because part of the band is inside.
const char* const kExtractDoc = R"doc(The image's values at the samples: the profile.

Parameters
----------
interpolate : bool, optional
    True (the default) interpolates bilinearly between the four pixels
    around each sample, clamped to the image; False reads the nearest pixel.
dtype : numpy dtype, optional
    uint8, uint16, float32 or float64. None (the default) gives float64
    for a float64 image and float32 for the others; float64 gives the
    exact interpolated values; integer types round to nearest (halves up)
    and saturate.
width : int, optional
    Reads a band of `width` parallel paths one pixel apart, centred on the
    path, along its normal: a line's perpendicular, the radius of a circle
    or arc (concentric paths), the perpendicular of a path's segment. 1 when
    not given.
%(reduce)s
order : {0, 1, 3}, optional
    Nearest, linear or cubic B-spline interpolation (the cubic one
    prefiltered, as ``scipy.ndimage.map_coordinates`` reads). When not given,
    1 if `interpolate` else 0.
%(mode)s
cval : float, optional
    The value beyond the border in the 'constant' mode; 0.0 when not given.
return_inside : bool, optional
    Also returns which values saw the image.

Returns
-------
numpy.ndarray, or a tuple (values, inside) with `return_inside`
    The values: (N,) for a 2-D image, (N, channels) for a 3-D one, one row
    per sample; with reduce='none', (N, width) or (N, width, channels),
    column j at offset j - (width - 1) / 2 against the normal, so that the
    columns come in the order of ``skimage.measure.profile_line``'s. The
    inside flags are bool, (N,) or with reduce='none' (N, width): True where
    the nearest pixel of the point read (of any point across the band)
    lies in the image.

Raises
------
ValueError
    When a region cannot be sampled, or for an option outside its
    choices (a width below 1, a band across a region without a normal).
TypeError
    For an unsupported dtype or an option of the wrong type.

Notes
-----
With none of width, reduce, order, mode and cval given, a region reads as
it always has, and a path reads its samples as the regions read theirs:
bilinear taps clamped to the image, and a sample whose nearest pixel lies
outside reads 0. Given any of them, the profile layer
reads: each value an exact double read with `order` and `mode`, reduced
in double precision, then converted to `dtype`. A cubic reading
prefilters the whole image on every call, as scipy does.

Examples
--------
>>> import numpy as np
>>> import vyrsampler
>>> pixels = np.array([[0, 10, 20, 30]], dtype=np.uint8)
>>> image = vyrsampler.Image(pixels)
>>> line = vyrsampler.Line(image, (0, 0), (3, 0))
>>> line.set_samples([(0.25, 0.0), (2.5, 0.0)])
>>> line.extract(dtype=np.float64).tolist()
[2.5, 25.0]
>>> line.extract(interpolate=False).tolist()
[0.0, 30.0]

A band three pixels wide, kept and averaged:

>>> pixels = np.arange(12, dtype=np.uint8).reshape(3, 4)
>>> line = vyrsampler.Line(pixels, (0, 1), (3, 1))
>>> line.extract(width=3, reduce="none", dtype=np.uint8).tolist()
[[8, 4, 0], [9, 5, 1], [10, 6, 2], [11, 7, 3]]
>>> line.extract(width=3).tolist()
[4.0, 5.0, 6.0, 7.0]
>>> values, inside = line.extract(width=5, mode="nearest", return_inside=True)
>>> values.tolist(), inside.tolist()
([4.0, 5.0, 6.0, 7.0], [True, True, True, True])

A path reads the same way:

>>> path = vyrsampler.Path(pixels, [(0, 1), (3, 1)])
>>> path.extract(width=3, reduce="none", dtype=np.uint8).tolist()
[[8, 4, 0], [9, 5, 1], [10, 6, 2], [11, 7, 3]]
)doc";

// The example has three samples and three channels, so a list of three numbers could look like one
// value per sample. Broadcasting aligns the last axis, so it is taken as one colour for every
// sample, as the printed row shows. To give each sample a grey value of its own on a colour image,
// the values need the shape (N, 1). For uint8 pixels 127.5 is stored as 128, 300 as 255 and -4 as
// 0.
const char* const kInjectDoc = R"doc(Writes values into the image along the path.

Value i goes to the nearest pixel of sample i, rounded to nearest (halves
up) and saturated for integer images. Samples outside the image are skipped;
where two samples share a pixel the later one wins. The caller's array sees
the change at once.

Parameters
----------
values : array_like
    Numbers in the shape of the profile, (N,) or (N, channels), or any shape
    that broadcasts to it: a scalar fills the path, a (channels,) row gives
    every sample one colour.

Raises
------
TypeError
    For values of None.
ValueError
    When a region cannot be sampled, the values do not fit its samples,
    or the image's array is read-only, changed since it was wrapped, or
    has a layout the image reads a copy of (see `Image`).

Examples
--------
>>> import numpy as np
>>> import vyrsampler
>>> pixels = np.zeros((3, 3, 3), dtype=np.uint8)
>>> line = vyrsampler.Line(vyrsampler.Image(pixels), (0, 2), (2, 2))
>>> line.inject([255, 128, 0])
>>> pixels[2].tolist()
[[255, 128, 0], [255, 128, 0], [255, 128, 0]]
)doc";

// The line runs from right to left, yet its rectangle comes out ordered, with left 2 and right 10.
// The circle has radius 5 and 32 samples; as 32 is a multiple of four, samples fall on all four
// extremes, 15 and 25 in x, 10 and 20 in y. The two rounding rules differ between the shapes: x =
// 14.7 counts as 14 for an arc and as 15 for a path. The rectangle of an arc without samples has
// left greater than right, so test for that before computing a width.
const char* const kBoundingRectDoc = R"doc(The inclusive bounding rectangle.

Returns
-------
tuple of int
    (left, top, right, bottom); right and bottom are the largest
    coordinates themselves. A line gives the rectangle of its two end points
    whether or not it can be sampled; a circle or arc the rectangle of its
    samples, each coordinate truncated toward zero, or (2147483647,
    2147483647, -2147483648, -2147483648) when it has none; a path the
    rectangle of its samples' nearest pixels (floor(x), one more where x
    lies half a pixel or more past it; the same for y), the pixels that
    injection writes when they lie in the image, as Python integers.

Examples
--------
>>> import numpy as np
>>> import vyrsampler
>>> image = vyrsampler.Image(np.zeros((40, 40), dtype=np.uint8))
>>> vyrsampler.Line(image, (10, 20), (2, 30)).bounding_rect()
(2, 20, 10, 30)
>>> vyrsampler.Circle(image, (20, 15), (25, 15)).bounding_rect()
(15, 10, 25, 20)
)doc";

// Setting `coords.label` changes only the copy, which is why the example assigns it back;
// `line.logical_coords.label = 3` would have no effect on the line. The second assignment is a
// plain list, so the label 3 and the thickness 1.0 survive it. Assigning RoiCoords([(1, 1), (1,
// 8)]) instead would have brought its own defaults along and set the label to 0. Samples installed
// with `set_samples` are lost in both cases.
const char* const kLogicalCoordsDoc = R"doc(The region's points, thickness and label, as a `RoiCoords`.

Reading gives a copy: change it and assign it back. Assigning a `RoiCoords`
replaces the points and both attributes; assigning a list of points replaces
the points only. Either drops the samples.

Examples
--------
>>> import numpy as np
>>> import vyrsampler
>>> image = vyrsampler.Image(np.zeros((10, 10), dtype=np.uint8))
>>> line = vyrsampler.Line(image, (0, 0), (9, 0))
>>> coords = line.logical_coords
>>> coords.label = 3
>>> line.logical_coords = coords
>>> line.logical_coords = [(1, 1), (1, 8)]
>>> line.logical_coords
RoiCoords([(1, 1), (1, 8)], thickness=1.0, label=3)
)doc";

// The thickness becomes 0.0 here, not the 1.0 that a new RoiCoords starts with. Assigning a list
// of points afterwards replaces the points only, so the region would go on with thickness 0.0 and
// label 0; assign a RoiCoords to set all three. Until points are assigned the line has none, and
// sampling it raises the ValueError whose reason is that a line needs two end points and this one
// has 0.
const char* const kResetDoc = R"doc(Clears the points and the samples; thickness and label become 0.

Examples
--------
>>> import numpy as np
>>> import vyrsampler
>>> image = vyrsampler.Image(np.zeros((10, 10), dtype=np.uint8))
>>> line = vyrsampler.Line(image, (0, 0), (9, 0))
>>> line.reset()
>>> line.logical_coords
RoiCoords([], thickness=0.0, label=0)
)doc";

// The line from (0, 0) to (9, 0) has ten samples of its own; the example replaces them by two and
// then gets the ten back. Since an empty array means "drop", a region cannot be given an installed
// path of zero samples. A line is left out of the `bounding_rect` remark because its rectangle
// comes from its end points, whatever is installed. Installed samples travel with a copy and with
// a pickle.
const char* const kSetSamplesDoc = R"doc(Installs sample points of your own.

They are used as they are (by `samples`, `extract`, `inject` and, for a
circle or arc, `bounding_rect`) until the logical coordinates change.

Parameters
----------
samples : array_like
    An (N, 2) array of x, y. An empty one drops the installed samples: the
    region computes its own again.

Raises
------
ValueError
    For another shape.

Examples
--------
>>> import numpy as np
>>> import vyrsampler
>>> image = vyrsampler.Image(np.zeros((10, 10), dtype=np.uint8))
>>> line = vyrsampler.Line(image, (0, 0), (9, 0))
>>> line.set_samples([(0.5, 0.5), (1.5, 0.5)])
>>> line.samples().tolist()
[[0.5, 0.5], [1.5, 0.5]]
>>> line.set_samples([])
>>> len(line.samples())
10
)doc";

// The twin gets new end points and the original keeps its own: the rectangles are (0, 0, 9, 0) and
// (0, 0, 0, 9). The image is the same object for both, so the independence ends at the pixels:
// what the twin injects, the original reads. Where that is unwanted, `copy.deepcopy` is the one to
// use, at the price of copying the whole image.
const char* const kCopyDoc = R"doc(A copy of the same class on the same image.

A region's copy has its own copies of the logical coordinates and the
samples (computed or installed); a path's has the same points. ``copy.copy`` does the same; ``copy.deepcopy``
binds the copy to a deep copy of the image instead.

Examples
--------
>>> import numpy as np
>>> import vyrsampler
>>> image = vyrsampler.Image(np.zeros((10, 10), dtype=np.uint8))
>>> line = vyrsampler.Line(image, (0, 0), (9, 0))
>>> twin = line.copy()
>>> twin.logical_coords = [(0, 0), (0, 9)]
>>> line.bounding_rect(), twin.bounding_rect(), twin.image is image
((0, 0, 9, 0), (0, 0, 0, 9), True)
)doc";

// In the example L = hypot(3 + 1, 4 + 1) = 6.40, so there are 7 samples. Each step is (3 / 6.40, 4
// / 6.40) = (0.47, 0.62), about 0.78 pixels long, and the last sample lies near (2.81, 3.75),
// short of (3, 4). The same count comes from CVyrPyLine::CountFromPoints. One docstring serves
// both constructors, so it describes `points` beside `start` and `end`. The %(image)s key must
// stay on a line of its own, as it stands for a whole parameter entry.
const char* const kLineDoc = R"doc(A straight line between two pixels.

Parameters
----------
%(image)s
start, end : (int, int)
    The end points (x, y).
points : iterable of (int, int) or RoiCoords
    Instead of `start` and `end`: the logical points (points 0 and 1 are the
    end points; further ones are kept but not read), or a `RoiCoords` with
    its thickness and label.
spacing : {'region', 'inclusive'}, optional
    'region' (the default) makes this Line. 'inclusive' makes an
    `InclusiveLine` from `start` to `end` instead, whose end points may be
    floats: the samples of ``skimage.measure.profile_line``.

Raises
------
TypeError
    For an image that is neither an `Image` nor a numpy array, a point
    that is not a pair, or a coordinate that is not an integer.
ValueError
    For a point of another length.
OverflowError
    For a coordinate outside the 32-bit range.

Notes
-----
The samples start at `start` and walk toward `end`:

- horizontal or vertical: one pixel apart, both end points included; such
  a line may touch x = width and y = height;
- diagonal: ceil(L) samples, L = hypot(|dx| + 1, |dy| + 1), each the one
  before plus ((x1 - x0) / L, (y1 - y0) / L), so they lie less than a pixel
  apart and stop short of `end`; such a line must lie within 0..width-1 and
  0..height-1.

A line outside those limits, or with fewer than two points, cannot be
sampled.

Examples
--------
>>> import numpy as np
>>> import vyrsampler
>>> image = vyrsampler.Image(np.zeros((100, 100), dtype=np.float32))
>>> line = vyrsampler.Line(image, (0, 0), (3, 4))
>>> xy = line.samples()
>>> len(xy), xy[0].tolist()
(7, [0.0, 0.0])
>>> vyrsampler.Line(image, [(0, 0), (9, 0)]).bounding_rect()
(0, 0, 9, 0)
)doc";

// The three points lie on a circle of radius 3 about (10, 10), and the arc is its upper half on
// the screen, since y grows downward. Its length is 3 * pi = 9.42, which needs 10 steps of at most
// one pixel and so 11 samples, both ends included. Points that are almost collinear give a very
// large radius, and long arcs of that kind are what the limit of 2**24 = 16777216 samples turns
// away. The error text in the second example is compared as it stands.
const char* const kArcDoc = R"doc(A circular arc through three points.

Parameters
----------
%(image)s
start, through, end : (int, int)
    The arc runs from `start` through `through` to `end`.
points : iterable of (int, int) or RoiCoords
    Instead of the three points: the logical points, or a `RoiCoords` with
    its thickness and label. Three points give an arc, two a full circle
    about point 0 through point 1 (as `Circle`); other counts cannot be
    sampled.

Raises
------
TypeError, ValueError, OverflowError
    For bad arguments, as for `Line`.

Notes
-----
Consecutive samples are equal angular steps apart, at most one pixel of arc;
the first is `start` and the last `end` exactly. The samples may lie outside
the image. Coincident or collinear points, or an arc that would need more
than 2**24 samples, cannot be sampled.

Examples
--------
>>> import numpy as np
>>> import vyrsampler
>>> image = vyrsampler.Image(np.zeros((30, 40), dtype=np.uint16))
>>> arc = vyrsampler.Arc(image, (7, 10), (10, 7), (13, 10))
>>> xy = arc.samples()
>>> len(xy), xy[0].tolist(), xy[-1].tolist()
(11, [7.0, 10.0], [13.0, 10.0])
>>> vyrsampler.Arc(image, (1, 1), (2, 2), (3, 3)).samples()
Traceback (most recent call last):
    ...
ValueError: cannot sample this Arc: the arc's points (1, 1), (2, 2), (3, 3) lie on one straight line
)doc";

// Radius 5 gives a circumference of 31.4 and so 32 samples, about 0.98 pixels apart. The first is
// the given point (25, 15); the second is turned by 360 / 32 = 11.25 degrees toward +y and lies
// near (24.90, 15.98). As the first sample is not repeated, a closed curve drawn from the samples
// must add it again. When the two points are equal the radius is 0 and there is no circle to
// sample, which is the case the second example shows.
const char* const kCircleDoc = R"doc(A full circle from its centre and a point on it.

Parameters
----------
%(image)s
centre : (int, int)
    The centre.
point : (int, int)
    A point on the circle: the first sample.
points : iterable of (int, int) or RoiCoords
    Instead of `centre` and `point`: the logical points (two points; three
    make an arc, as for `Arc`), or a `RoiCoords`.

Raises
------
TypeError, ValueError, OverflowError
    For bad arguments, as for `Line`.

Notes
-----
A circle of radius r has ceil(2 pi r) samples, once around from `point` in
the direction of increasing angle (from +x toward +y, which is clockwise on
the screen); the first sample is not repeated. A circle is an `Arc`.

Examples
--------
>>> import numpy as np
>>> import vyrsampler
>>> image = vyrsampler.Image(np.zeros((30, 40), dtype=np.uint8))
>>> circle = vyrsampler.Circle(image, (20, 15), (25, 15))
>>> xy = circle.samples()
>>> len(xy), xy[0].tolist()
(32, [25.0, 15.0])
>>> vyrsampler.Circle(image, (20, 15), (20, 15)).extract()
Traceback (most recent call last):
    ...
ValueError: cannot sample this Circle: the centre and the point on the circle are the same pixel (20, 15)
)doc";

// Both segments have length 2 and 3 samples each; the corner (2, 0) is counted once, which leaves
// 5. The band example shows which normal the corner takes. Along the first segment the band runs
// vertically, so at the corner it reaches (2, 1) and finds 7; with the normal of the second
// segment it would reach only (1, 0) to (3, 0) and find 3. After the corner it runs horizontally:
// columns 1 to 3 give 8 in row 1 and 13 in row 2.
const char* const kPathDoc = R"doc(A polyline through points given in floats, sampled as profiles are measured.

Parameters
----------
%(image)s
points : iterable of (float, float) or numpy.ndarray
    Two or more vertices (x, y), finite numbers, or an (N, 2) array of them.
spline : bool, keyword only
    The smooth curve through the points (a natural cubic spline over knots
    spaced by the square root of each segment's length, the curve of
    ImageJ's Fit Spline), sampled a pixel of its arc length apart from the
    first point, the last sample on the last point, each sample with the
    curve's own normal.
join : {'segment', 'round'}, keyword only
    How a polyline's band passes a vertex: each segment's own normal
    (default), or normals turned in steps through the vertex's angle, so
    that a band reads the outer corner (the vertex is repeated once a step).
join_width : int, keyword only
    For ``join='round'``: the widest band the path will be read with (the
    steps keep that band's outer path within a pixel a step).

Raises
------
TypeError
    For an image that is neither an `Image` nor a numpy array, or a point
    that is not a pair of numbers.
ValueError
    For a point of another length, fewer than two points, a coordinate
    that is not finite, a path of more than 2**24 samples, two equal points
    in a row for a spline or a round join, or keywords that contradict each
    other.

Notes
-----
Each segment is an inclusive line: ceil(L + 1) samples for a segment of
length L, evenly spaced from its first vertex to its last, both included,
placed as ``numpy.linspace`` places them; a vertex that two segments share
is sampled once. The samples may lie outside the image.

A path is fixed when it is made: it has no integer logical coordinates and
no installed samples. Its normal at each sample, for ``extract(width=...)``,
is the perpendicular of the segment the sample belongs to (a shared vertex
takes that of the segment it ends). It pickles with its image and points.

Examples
--------
>>> import numpy as np
>>> import vyrsampler
>>> pixels = np.arange(25, dtype=np.float64).reshape(5, 5)
>>> path = vyrsampler.Path(pixels, [(0, 0), (2, 0), (2, 2)])
>>> path.samples().tolist()
[[0.0, 0.0], [1.0, 0.0], [2.0, 0.0], [2.0, 1.0], [2.0, 2.0]]
>>> path.extract().tolist()
[0.0, 1.0, 2.0, 7.0, 12.0]
>>> path.extract(width=3, reduce="max").tolist()
[5.0, 6.0, 7.0, 8.0, 13.0]
>>> path.bounding_rect()
(0, 0, 2, 2)
>>> curve = vyrsampler.Path(pixels, [(0, 0), (2, 1), (4, 0)], spline=True)
>>> curve.samples()[[0, -1]].tolist()
[[0.0, 0.0], [4.0, 0.0]]
)doc";

// The length is 3, so there are ceil(3 + 1) = 4 samples, at x = 0.5, 1.5, 2.5 and 3.5. In row 1
// the pixel at x holds 5 + x, so linear reading gives 5.5 to 8.5. A length that is not whole
// spaces the samples closer: 2.5 gives ceil(3.5) = 4 samples 0.83 apart, still ending on `end`.
// The last example goes through the package's Line and prints what CVyrPyInclusiveLine::Repr
// builds, so the two must be changed together.
const char* const kInclusiveLineDoc = R"doc(A straight line between two points given in floats, both included.

``Line(image, start, end, spacing="inclusive")`` makes one too.

Parameters
----------
%(image)s
start, end : (float, float)
    The end points (x, y), finite numbers.

Raises
------
TypeError, ValueError
    For bad arguments, as for `Path`.

Notes
-----
n = ceil(hypot(dx, dy) + 1) samples, evenly spaced from `start` to `end`,
both included, placed as ``numpy.linspace`` places them: the samples of
``skimage.measure.profile_line`` for the same end points, which it takes as
(row, col), that is (y, x). An InclusiveLine is a `Path` of two points; its
normal is the perpendicular (dy, -dx) / hypot(dx, dy).

Examples
--------
>>> import numpy as np
>>> import vyrsampler
>>> pixels = np.arange(25, dtype=np.float64).reshape(5, 5)
>>> line = vyrsampler.InclusiveLine(pixels, (0.5, 1), (3.5, 1))
>>> line.samples().tolist()
[[0.5, 1.0], [1.5, 1.0], [2.5, 1.0], [3.5, 1.0]]
>>> line.extract().tolist()
[5.5, 6.5, 7.5, 8.5]
>>> vyrsampler.Line(pixels, (0.5, 1), (3.5, 1), spacing="inclusive")
<vyrsampler.InclusiveLine (0.5, 1.0) to (3.5, 1.0), 4 samples on a 5 x 5 float64 image>
)doc";

} // namespace vyrpy::docs
