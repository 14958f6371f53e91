# Flags shared by every target of the project, kept on one interface target so
# that consumers of the installed package do not inherit them.
add_library(vyr_build_flags INTERFACE)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(vyr_build_flags INTERFACE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
    # Results must be bit-identical across builds: no fused multiply-add
    # contraction, no value-changing optimisations.
    -ffp-contract=off -fno-fast-math)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "i.86|x86")
    # x87 arithmetic rounds to extended precision; SSE2 gives IEEE doubles.
    target_compile_options(vyr_build_flags INTERFACE -msse2 -mfpmath=sse)
  endif()
  if(VYR_WARNINGS_AS_ERRORS)
    target_compile_options(vyr_build_flags INTERFACE -Werror)
  endif()
elseif(MSVC)
  target_compile_options(vyr_build_flags INTERFACE /W4 /fp:precise /arch:SSE2)
  if(VYR_WARNINGS_AS_ERRORS)
    target_compile_options(vyr_build_flags INTERFACE /WX)
  endif()
endif()

# The libFuzzer targets (clang) run with the sanitizers, and so does the rest
# of that build: the tests, tools and benchmarks link the same instrumented
# libraries, so they are compiled and linked with the same flags.
if(VYR_SANITIZE OR (VYR_BUILD_FUZZERS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
  include(VyrSanitizers)
endif()
