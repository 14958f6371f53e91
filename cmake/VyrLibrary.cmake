# vyr_add_library(NAME <name> EXPORT_HEADER <Header.h> SOURCES ... [DEPENDS ...])
#
# A compiled library of the family: headers under include/vyr, a generated
# export header beside them in the build tree, hidden symbols by default and an
# alias VyrSampler::<name>.
function(vyr_add_library)
  cmake_parse_arguments(ARG "" "NAME;EXPORT_HEADER" "SOURCES;DEPENDS" ${ARGN})
  add_library(${ARG_NAME} ${ARG_SOURCES})
  add_library(VyrSampler::${ARG_NAME} ALIAS ${ARG_NAME})
  string(TOUPPER ${ARG_NAME} upper)
  generate_export_header(${ARG_NAME}
    BASE_NAME ${upper}
    EXPORT_FILE_NAME "${CMAKE_CURRENT_BINARY_DIR}/include/vyr/${ARG_EXPORT_HEADER}")
  if(NOT BUILD_SHARED_LIBS)
    target_compile_definitions(${ARG_NAME} PUBLIC ${upper}_STATIC_DEFINE)
  endif()
  target_include_directories(${ARG_NAME} PUBLIC
    "$<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>"
    "$<BUILD_INTERFACE:${CMAKE_CURRENT_BINARY_DIR}/include>"
    "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPENDS} PRIVATE $<BUILD_INTERFACE:vyr_build_flags>)
  set_target_properties(${ARG_NAME} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    EXPORT_NAME ${ARG_NAME})
  if(UNIX AND NOT APPLE)
    # Installed libraries find their siblings (the host libraries) beside them.
    set_target_properties(${ARG_NAME} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
  set_property(GLOBAL APPEND PROPERTY VYR_INSTALL_TARGETS ${ARG_NAME})
  if(VYR_INSTALL)
    install(DIRECTORY include/ "${CMAKE_CURRENT_BINARY_DIR}/include/"
      DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)
  endif()
endfunction()

# vyr_add_test(NAME <name> SOURCES ... LIBS ...)
#
# A GoogleTest binary whose cases are registered with CTest one by one. The
# cases are listed when CTest starts (PRE_TEST), not after the link: building
# runs no test program, so a cross build needs no emulator to build.
function(vyr_add_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gmock_main vyr_build_flags)
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
endfunction()
