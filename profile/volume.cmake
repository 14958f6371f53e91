# Volumes in the profile layer: the volume view with its reading, and line
# profiles through it, with their tests.
target_sources(vyrprofile PRIVATE
  src/VyrVolume.cpp
  src/VyrVolumeProfiler.cpp)
# Each axis of a volume is read by the image's rules of one axis.
target_link_libraries(vyrprofile PRIVATE $<BUILD_INTERFACE:vyrimage_axis>)

if(VYR_BUILD_TESTS)
  vyr_add_test(NAME vyrvolume_tests
    SOURCES tests/VyrVolumeTest.cpp
    LIBS vyrprofile)
endif()
