# Debian's FFmpeg libraries (libavformat, libavcodec, libswscale, libavutil)
# through pkg-config, once per configure, as the imported target
# LumaroFFmpeg::libav.
#   include(${PROJECT_SOURCE_DIR}/cmake/ffmpeg.cmake)
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUMARO_FFMPEG REQUIRED IMPORTED_TARGET GLOBAL libavformat libavcodec libswscale libavutil)
add_library(LumaroFFmpeg::libav ALIAS PkgConfig::LUMARO_FFMPEG)
