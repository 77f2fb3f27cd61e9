# LUMARO_FUZZ: every library is built with coverage for libFuzzer and with
# the address and undefined-behaviour sanitizers, so that a harness finds
# memory errors anywhere below it; the harnesses link libFuzzer's main.
if(LUMARO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "LUMARO_FUZZ needs clang (CC=clang CXX=clang++); libFuzzer comes with it")
  endif()
  if(NOT LUMARO_SANITIZE STREQUAL "")
    message(FATAL_ERROR "LUMARO_FUZZ brings its own sanitizers; leave LUMARO_SANITIZE empty")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
