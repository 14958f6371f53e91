#!/usr/bin/env bash
# The Python package as a user installs it: `pip install --no-build-isolation .`
# into a scratch virtual environment (build/ci-python, made afresh; Debian's
# packages in reach through --system-site-packages, nothing fetched), then the
# Python tests against that install, run from outside the source tree so that
# only the installed package can be imported. JOBS sets the compile jobs (4).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$root/build/ci-python"
rm -rf "$work"
mkdir -p "$work"
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
python="$work/venv/bin/python"

cd "$root"
CMAKE_BUILD_PARALLEL_LEVEL="${JOBS:-4}" "$python" -m pip install --no-build-isolation --no-index --no-deps \
  --disable-pip-version-check -q .
# pip builds in the source tree: its build folders go, as nothing is to be reused.
rm -rf "$root/build/lib."* "$root/build/temp."* "$root/build/bdist."* "$root/vyrsampler.egg-info"

cd "$work"
"$python" - "$work/venv" <<'PY'
import os, sys
import vyrsampler
prefix = os.path.realpath(sys.argv[1]) + os.sep
package = os.path.dirname(os.path.realpath(vyrsampler.__file__))
assert package.startswith(prefix), package
assert os.path.dirname(os.path.realpath(vyrsampler._vyrsampler.__file__)) == package
for name in ("__init__.pyi", "dask.pyi", "py.typed"):
    assert os.path.isfile(os.path.join(package, name)), name
print("installed vyrsampler", vyrsampler.__version__, "in", package)
PY
PYTHONDONTWRITEBYTECODE=1 "$python" -m pytest -q -p no:cacheprovider "$root/python/tests"
echo "python-install: the tests passed against the package pip installed"
