# 32-bit Windows with Debian's mingw-w64 cross compiler, posix thread model
# (package g++-mingw-w64-i686-posix). The test executables run under wine.
#
#   cmake --preset mingw32
#
# The -posix compilers are named explicitly: installing the win32 thread
# variant switches the unsuffixed names over to it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VYR_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${VYR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VYR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VYR_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VYR_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The default x87 arithmetic keeps extended precision in registers and gives
# other last bits than IEEE doubles; every module of this target uses SSE2.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -ffp-contract=off")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -ffp-contract=off")

# Executables built here (the tests, GoogleTest's discovery runs) start under
# wine.
find_program(VYR_WINE wine)
if(VYR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VYR_WINE})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR wine)
endif()

# Windows finds a DLL beside the executable that loads it: the DLLs and the
# executables of the project share one folder. try_compile projects keep
# their own layout.
get_property(vyr_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT vyr_in_try_compile AND NOT CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
endif()
