# A 64-bit build of the same code, for running the Wine tests on machines whose kernel
# cannot execute 32-bit code (there the 32-bit Wine loader fails to start). The product
# remains the i686 build.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TSL_MINGW_TRIPLE x86_64-w64-mingw32)
set(TSL_WINE_LOADER /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
