# Installs the libraries with a CMake package (find_package(VyrSampler),
# target VyrSampler::VyrSampler) and a pkg-config file.
include(CMakePackageConfigHelpers)

get_property(vyr_targets GLOBAL PROPERTY VYR_INSTALL_TARGETS)
install(TARGETS ${vyr_targets}
  EXPORT VyrSamplerTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(vyr_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/VyrSampler)
install(EXPORT VyrSamplerTargets
  NAMESPACE VyrSampler::
  DESTINATION ${vyr_cmake_dir}
  COMPONENT Development)
configure_package_config_file(
  "${PROJECT_SOURCE_DIR}/cmake/VyrSamplerConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/VyrSamplerConfig.cmake"
  INSTALL_DESTINATION ${vyr_cmake_dir})
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/VyrSamplerConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/VyrSamplerConfig.cmake"
  "${PROJECT_BINARY_DIR}/VyrSamplerConfigVersion.cmake"
  DESTINATION ${vyr_cmake_dir}
  COMPONENT Development)

configure_file("${PROJECT_SOURCE_DIR}/cmake/vyrsampler.pc.in" "${PROJECT_BINARY_DIR}/vyrsampler.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/vyrsampler.pc"
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT Development)
