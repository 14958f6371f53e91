# Volumes in the profile layer: the volume view with its reading, and line
# profiles through it, with their tests.
target_sources(vyrprofile PRIVATE
  src/VyrVolume.cpp
  src/VyrVolumeAxis.cpp
  src/VyrVolumeProfiler.cpp)

if(VYR_BUILD_TESTS)
  vyr_add_test(NAME vyrvolume_tests
    SOURCES tests/VyrVolumeTest.cpp
    LIBS vyrprofile)
endif()
