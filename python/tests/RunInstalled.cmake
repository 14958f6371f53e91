# Installs the runtime libraries and the Python module of the build tree into
# a scratch prefix, then imports the module from there with nothing of the
# build tree in reach.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DCONFIG=... -DPYTHON=...
#         -DMODULE_DIR=<relative to the prefix> -DCHECK=installed_check.py -P RunInstalled.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/VyrInstalledTree.cmake")

# Component by component, so that this test and others that install the
# whole tree can run at the same time.
vyr_install_tree(prefix Runtime Python)

unset(ENV{LD_LIBRARY_PATH})
set(ENV{PYTHONPATH} "${prefix}/${MODULE_DIR}")
set(ENV{PYTHONDONTWRITEBYTECODE} 1)
vyr_run("${PYTHON}" "${CHECK}" "${prefix}")
