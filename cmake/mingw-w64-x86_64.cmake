# Cross build for 64-bit Windows with Debian's MinGW-w64 (packages
# g++-mingw-w64-x86-64-posix and libz-mingw-w64-dev):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The result is one self-contained executable: the C++ runtime, libgcc,
# winpthread and zlib are linked in, so it imports nothing but system DLLs
# and runs where it is double-clicked.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
# The posix thread model: with GCC 12 the win32 one leaves out std::mutex,
# std::thread and the like.
find_program(CMAKE_C_COMPILER NAMES ${mingw_triplet}-gcc-posix ${mingw_triplet}-gcc)
find_program(CMAKE_CXX_COMPILER NAMES ${mingw_triplet}-g++-posix ${mingw_triplet}-g++)
find_program(CMAKE_RC_COMPILER NAMES ${mingw_triplet}-windres)
if(NOT CMAKE_CXX_COMPILER)
  message(FATAL_ERROR "${mingw_triplet}-g++ not found: apt-get install g++-mingw-w64-x86-64-posix")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static takes the archive of every library that has one, winpthread
# included; the other two make the compiler's own runtimes static as well.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# A release executable goes to users: no symbol tables (half its size).
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# FindZLIB takes the import library libz.dll.a unless told otherwise.
set(ZLIB_USE_STATIC_LIBS ON)  # CMake 3.24 and later
if(CMAKE_VERSION VERSION_LESS 3.24)
  set(ZLIB_LIBRARY /usr/${mingw_triplet}/lib/libz.a CACHE FILEPATH "zlib, static")
endif()

