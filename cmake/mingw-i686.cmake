# 32-bit Windows executables. SSE2 arithmetic in place of the x87 unit, whose
# wider intermediate results would make them compute unlike the 64-bit builds.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SNVL_MINGW_TARGET i686-w64-mingw32)
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
