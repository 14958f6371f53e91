"""The build of the package vyrsampler for pip (see pyproject.toml).

The extension vyrsampler._vyrsampler is built by the project's CMake (the
target vyrsampler_python, the C++ libraries linked in statically, no tests or
tools) in a fresh folder for every build, so nothing of an earlier build is
reused; the pure-Python modules and stubs come from python/vyrsampler. The
version is the CMake project's. CMAKE_BUILD_PARALLEL_LEVEL sets the compile
jobs (4 when unset).
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    match = re.search(r"project\(\s*VyrSampler\s+VERSION\s+([0-9.]+)", text)
    if not match:
        raise RuntimeError("CMakeLists.txt names no project version")
    return match.group(1)


class CMakeBuild(build_ext):
    """Builds the extension with CMake and puts it where setuptools packs it."""

    def build_extension(self, ext):
        target = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve()
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "4")
        with tempfile.TemporaryDirectory(prefix="vyrsampler-cmake-") as build:
            configure = [
                "cmake", "-S", str(ROOT), "-B", build,
                "-DCMAKE_BUILD_TYPE=Release",
                "-DBUILD_SHARED_LIBS=OFF",
                "-DVYR_BUILD_PYTHON=ON",
                "-DVYR_BUILD_TESTS=OFF",
                "-DVYR_BUILD_TOOLS=OFF",
                "-DVYR_BUILD_IO=ON",  # read_calibration reads files through the io layer
                "-DVYR_BUILD_BENCHMARKS=OFF",
                "-DVYR_INSTALL=OFF",
                f"-DPython3_EXECUTABLE={sys.executable}",
            ]
            if shutil.which("ninja"):
                configure += ["-G", "Ninja"]
            subprocess.run(configure, check=True)
            subprocess.run(["cmake", "--build", build, "--target", "vyrsampler_python", "-j", jobs], check=True)
            built = sorted((pathlib.Path(build) / "python" / "vyrsampler").glob("_vyrsampler*"))
            if len(built) != 1:
                raise RuntimeError(f"the CMake build made {len(built)} extension files: {built}")
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(built[0], target)


setup(
    version=project_version(),
    ext_modules=[Extension("vyrsampler._vyrsampler", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
