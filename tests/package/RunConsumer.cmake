# Installs the build tree into a scratch prefix, then configures, builds and
# runs the consumer project against it with find_package(VyrSampler), and
# builds it once more from what pkg-config says of vyrsampler.pc.
#
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DWORK_DIR=... -DCONFIG=... -DGENERATOR=...
#         -DLIBDIR=<relative to the prefix> -DCXX=<compiler> -P RunConsumer.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/VyrInstalledTree.cmake")
foreach(var SOURCE_DIR GENERATOR LIBDIR CXX)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunConsumer: ${var} is not set")
  endif()
endforeach()

vyr_install_tree(prefix)
vyr_run(${CMAKE_COMMAND} -S "${SOURCE_DIR}/tests/package/consumer" -B "${WORK_DIR}/build" -G "${GENERATOR}"
        "-DCMAKE_PREFIX_PATH=${prefix}" -DCMAKE_BUILD_TYPE=Release)
vyr_run(${CMAKE_COMMAND} --build "${WORK_DIR}/build")
vyr_run("${WORK_DIR}/build/consumer")

# The pkg-config file describes the same libraries, where they were installed
# (the prefix given to `cmake --install`, not the configured one).
find_program(PKG_CONFIG pkg-config)
if(NOT PKG_CONFIG)
  message(STATUS "pkg-config not found: vyrsampler.pc left unchecked")
  return()
endif()
set(ENV{PKG_CONFIG_PATH} "${prefix}/${LIBDIR}/pkgconfig")
function(pc_query var)
  execute_process(COMMAND ${PKG_CONFIG} ${ARGN} vyrsampler RESULT_VARIABLE rc OUTPUT_VARIABLE out
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): pkg-config ${ARGN} vyrsampler")
  endif()
  set(${var} "${out}" PARENT_SCOPE)
endfunction()
foreach(pair "libdir;${LIBDIR}" "includedir;include")
  list(GET pair 0 variable)
  list(GET pair 1 expected)
  pc_query(value --variable=${variable})
  file(REAL_PATH "${value}" value)
  file(REAL_PATH "${prefix}/${expected}" expected)
  if(NOT value STREQUAL expected)
    message(FATAL_ERROR "vyrsampler.pc: ${variable} is ${value}, not ${expected} of the installed tree")
  endif()
endforeach()
pc_query(cflags --cflags)
pc_query(libs --libs)
separate_arguments(cflags UNIX_COMMAND "${cflags}")
separate_arguments(libs UNIX_COMMAND "${libs}")
vyr_run("${CXX}" ${cflags} "${SOURCE_DIR}/tests/package/consumer/main.cpp" -o "${WORK_DIR}/consumer-pc" ${libs})
set(ENV{LD_LIBRARY_PATH} "${prefix}/${LIBDIR}")
vyr_run("${WORK_DIR}/consumer-pc")
