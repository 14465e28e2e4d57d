# Cross-builds the Windows programs with Debian's MinGW-w64 compilers (the
# "posix" thread model, which std::thread needs):
#
#   cmake --preset windows
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MUREL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MUREL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MUREL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MUREL_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW tree only; programs that run
# during the build (wine, clang-format) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${MUREL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
