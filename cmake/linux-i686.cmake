# 32-bit Linux executables with the host compiler and Debian's multilib
# libraries (gcc-multilib, g++-multilib). SSE2 arithmetic in place of the x87
# unit, whose wider intermediate results would make them compute unlike the
# 64-bit builds.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -static")
