# Installs the runtime libraries and the Python module of the build tree into
# a scratch prefix, then imports the module from there with nothing of the
# build tree in reach.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DCONFIG=... -DPYTHON=...
#         -DMODULE_DIR=<relative to the prefix> -DCHECK=installed_check.py -P RunInstalled.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}")
  endif()
endfunction()

set(config_args "")
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()
# Component by component: each writes a manifest of its own, so this test and
# others that install the whole tree can run at the same time.
foreach(component Runtime Python)
  run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}" --component ${component} ${config_args})
endforeach()

unset(ENV{LD_LIBRARY_PATH})
set(ENV{PYTHONPATH} "${prefix}/${MODULE_DIR}")
set(ENV{PYTHONDONTWRITEBYTECODE} 1)
run("${PYTHON}" "${CHECK}" "${prefix}")
