# 64-bit Windows executables.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SNVL_MINGW_TARGET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
