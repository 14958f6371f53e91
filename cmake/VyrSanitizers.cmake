# AddressSanitizer, UndefinedBehaviorSanitizer (float-cast-overflow included)
# and the standard library's assertions, for every target of the build.
set(vyr_sanitize_flags
  -fsanitize=address,undefined,float-cast-overflow
  -fno-sanitize-recover=all
  -fno-omit-frame-pointer)
add_compile_options(${vyr_sanitize_flags})
add_link_options(${vyr_sanitize_flags})
add_compile_definitions(_GLIBCXX_ASSERTIONS)
