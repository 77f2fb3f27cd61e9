# For the source generators run with cmake -P: writes TEXT to FILE unless it
# holds TEXT already, so an unchanged generated source does not recompile.
function(lumaro_write_if_changed file text)
  if(EXISTS "${file}")
    file(READ "${file}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${file}" "${text}")
endfunction()
