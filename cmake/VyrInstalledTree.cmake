# The preamble of the tests that check an installed tree, run as
# `cmake -DBUILD_DIR=... -DWORK_DIR=... [-DCONFIG=...] -P <script>`
# (tests/package/RunConsumer.cmake, python/tests/RunInstalled.cmake):
#
#   include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/VyrInstalledTree.cmake)
#   vyr_install_tree(prefix Runtime Python)   # WORK_DIR emptied, then installed
#   vyr_run(<command> <args>...)              # stops the script when it fails
foreach(var BUILD_DIR WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE}: ${var} is not set")
  endif()
endforeach()

# Runs a command, its output kept back; a non-zero exit stops the script with
# the command line and that output.
function(vyr_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}")
  endif()
endfunction()

# Empties WORK_DIR and installs BUILD_DIR (configuration CONFIG, if set) into
# WORK_DIR/prefix, whose path goes into <prefix_var>: the components named
# after it one by one (each writes a manifest of its own, so tests that
# install the same tree can run at the same time), or everything.
function(vyr_install_tree prefix_var)
  file(REMOVE_RECURSE "${WORK_DIR}")
  set(prefix "${WORK_DIR}/prefix")
  set(config_args "")
  if(CONFIG)
    set(config_args --config ${CONFIG})
  endif()
  if(ARGN)
    foreach(component IN LISTS ARGN)
      vyr_run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}" --component ${component} ${config_args})
    endforeach()
  else()
    vyr_run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}" ${config_args})
  endif()
  set(${prefix_var} "${prefix}" PARENT_SCOPE)
endfunction()
