# Our own targets compile warning-free with these; call on every target we own.
# Under clang the thread-safety analysis checks the lock annotations
# (core/async/mutex.h), and a lock it finds missing is an error.
function(lumaro_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -Wthread-safety -Werror=thread-safety)
  endif()
endfunction()

# A subsystem library. Shared, so that the static registration objects in it
# (drivers, factories, screens, shaders, converters) always run at load time.
# lumaro_library(name SOURCES ... DEPS ...)
function(lumaro_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  lumaro_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY LUMARO_LIBRARIES ${name})  # installed by packaging/
endfunction()
