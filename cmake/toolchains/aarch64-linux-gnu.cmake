# 64-bit ARM Linux with Debian's cross compiler (package g++-aarch64-linux-gnu,
# which brings the sysroot /usr/aarch64-linux-gnu). The test executables run
# under qemu's user-mode emulator (package qemu-user).
#
#   cmake --preset arm64
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(VYR_ARM64_TRIPLE aarch64-linux-gnu)
set(VYR_ARM64_SYSROOT /usr/${VYR_ARM64_TRIPLE})
set(CMAKE_C_COMPILER ${VYR_ARM64_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VYR_ARM64_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH ${VYR_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC fuses a * b + c into one fmadd on ARM unless told not to, which rounds
# once instead of twice and changes the last bits. The project's own targets
# get -ffp-contract=off from VyrCompilerFlags.cmake; setting it here as well
# covers everything else built with this compiler (GoogleTest, try_compile).
set(CMAKE_C_FLAGS_INIT "-ffp-contract=off")
set(CMAKE_CXX_FLAGS_INIT "-ffp-contract=off")

# Executables built here (the tests, GoogleTest's discovery runs) start under
# qemu, which finds the ARM dynamic loader and libraries in the sysroot.
find_program(VYR_QEMU_AARCH64 qemu-aarch64)
if(NOT VYR_QEMU_AARCH64)
  set(VYR_QEMU_AARCH64 qemu-aarch64)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${VYR_QEMU_AARCH64} -L ${VYR_ARM64_SYSROOT})
