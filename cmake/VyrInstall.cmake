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

# Relocatable: the prefix is found from the file's own folder, so that the
# file stays right after `cmake --install --prefix DIR` or a move of the tree.
# Absolute install folders are kept as they are.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(vyr_pc_prefix "${CMAKE_INSTALL_PREFIX}")
  set(vyr_pc_libdir "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(vyr_pc_includedir "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH vyr_pc_up "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" vyr_pc_up "${vyr_pc_up}")
  set(vyr_pc_prefix "\${pcfiledir}/${vyr_pc_up}")
  set(vyr_pc_libdir "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(vyr_pc_includedir "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file("${PROJECT_SOURCE_DIR}/cmake/vyrsampler.pc.in" "${PROJECT_BINARY_DIR}/vyrsampler.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/vyrsampler.pc"
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT Development)
