# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix thread
# model, which the C++ library's threads need). Everything is linked
# statically, so tovset.exe needs no DLL beyond the system's own.
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOVSET_MINGW x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${TOVSET_MINGW}-gcc-posix ${TOVSET_MINGW}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TOVSET_MINGW}-g++-posix ${TOVSET_MINGW}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TOVSET_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TOVSET_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
