# AddressSanitizer, UndefinedBehaviorSanitizer (float-cast-overflow included)
# and the standard library's assertions, for every target of the build: with
# VYR_SANITIZE, and with VYR_BUILD_FUZZERS under clang (the libFuzzer build).
#
# /usr/bin/python3 is not built with them and cannot load a module that is
# (the sanitizer's runtime must come first), so the bindings are refused here.
if(VYR_BUILD_PYTHON)
  message(FATAL_ERROR "VYR_BUILD_PYTHON cannot be combined with a sanitizer build (VYR_SANITIZE, or "
                      "VYR_BUILD_FUZZERS with clang): Python cannot load a module built with AddressSanitizer. "
                      "Configure the bindings in a build of their own (the debug or release preset).")
endif()
set(vyr_sanitize_flags
  -fsanitize=address,undefined,float-cast-overflow
  -fno-sanitize-recover=all
  -fno-omit-frame-pointer)
add_compile_options(${vyr_sanitize_flags})
add_link_options(${vyr_sanitize_flags})
add_compile_definitions(_GLIBCXX_ASSERTIONS)
