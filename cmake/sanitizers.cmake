if(LUMARO_SANITIZE STREQUAL "address")
  # GCC's uninitialised-use analysis misfires on sanitizer-instrumented
  # standard library code (std::regex, std::function), so it is left to the
  # plain builds, where it still runs.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
  add_link_options(-fsanitize=address,undefined)
elseif(LUMARO_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT LUMARO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "LUMARO_SANITIZE must be empty, address or thread")
endif()
