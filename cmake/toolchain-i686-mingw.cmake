# The product's toolchain: mingw-w64 for i686 with the posix thread model, fully static.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TSL_MINGW_TRIPLE i686-w64-mingw32)
set(TSL_WINE_LOADER wine)
# SSE2 doubles so results round as in the 64-bit host build.
set(CMAKE_C_FLAGS_INIT   "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
