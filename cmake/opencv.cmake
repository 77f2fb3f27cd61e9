# Debian's per-module OpenCV packages (libopencv-core-dev, ...) ship no CMake
# config. This finds the headers and the three modules the project uses,
# once per configure, as imported targets LumaroOpenCV::core,
# LumaroOpenCV::imgcodecs and LumaroOpenCV::imgproc; linking one brings its
# include directory along (as a system directory, so OpenCV's own warnings
# stay out of our builds).
#   include(${PROJECT_SOURCE_DIR}/cmake/opencv.cmake)
include_guard(GLOBAL)
find_path(LUMARO_OPENCV_INCLUDE opencv2/imgcodecs.hpp PATH_SUFFIXES opencv4 REQUIRED)
foreach(module core imgcodecs imgproc)
  find_library(LUMARO_OPENCV_${module} opencv_${module} REQUIRED)
  add_library(LumaroOpenCV::${module} UNKNOWN IMPORTED GLOBAL)
  set_target_properties(LumaroOpenCV::${module} PROPERTIES
    IMPORTED_LOCATION ${LUMARO_OPENCV_${module}}
    INTERFACE_INCLUDE_DIRECTORIES ${LUMARO_OPENCV_INCLUDE})
endforeach()
