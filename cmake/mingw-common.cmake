# Cross build for Windows with Debian's MinGW-w64 compilers (the posix
# threads variant); SNVL_MINGW_TARGET names the compilers' target triple.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${SNVL_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SNVL_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${SNVL_MINGW_TARGET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${SNVL_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The executables carry their runtime, so that they need no DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
