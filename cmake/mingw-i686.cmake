# CMake toolchain file: 32-bit Windows (i686-w64-mingw32) cross build from Debian.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake ...
# Compilers come from the Debian packages gcc-mingw-w64-i686 / g++-mingw-w64-i686.
# The "-posix" variants are used (posix thread model) so that <mutex>, <thread>
# and <condition_variable> are available (the win32 thread model of Debian 12's
# gcc 12 has no std::mutex / std::thread).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(MINGW_TRIPLE i686-w64-mingw32 CACHE STRING "mingw-w64 target triple")

find_program(MINGW_CC  NAMES ${MINGW_TRIPLE}-gcc-posix ${MINGW_TRIPLE}-gcc REQUIRED)
find_program(MINGW_CXX NAMES ${MINGW_TRIPLE}-g++-posix ${MINGW_TRIPLE}-g++ REQUIRED)
find_program(MINGW_RC  NAMES ${MINGW_TRIPLE}-windres REQUIRED)

set(CMAKE_C_COMPILER   ${MINGW_CC})
set(CMAKE_CXX_COMPILER ${MINGW_CXX})
set(CMAKE_RC_COMPILER  ${MINGW_RC})
set(CMAKE_AR           ${MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB       ${MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# find_* search only the target environment: the mingw sysroot plus extra
# prefixes such as the cross-built Connector/C, given either as
# -DMINGW_EXTRA_ROOTS=<prefix>[;<prefix>...] or, in a project, with
# list(APPEND CMAKE_FIND_ROOT_PATH <prefix>) before the find_* calls.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE} ${MINGW_EXTRA_ROOTS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No runtime DLLs from the toolchain: libgcc, libstdc++ and (posix thread
# model) libwinpthread are linked statically into every DLL/EXE, which then
# import only KERNEL32, msvcrt and the Windows libraries they name.
# -static-libgcc/-static-libstdc++ alone still leave an import of
# libwinpthread-1.dll once <thread>/<mutex> are used; -static makes the linker
# prefer lib*.a for the implicit -lpthread too. (Windows system import
# libraries are lib*.a as well, so they keep working; link third-party DLLs
# such as libmariadb through the full path of their lib*.dll.a, as CMake does
# for imported targets / find_library results.)
# Export DLL symbols only through a .def file: without one, ld exports every
# symbol of the statically linked winpthread as well.
set(_mingw_static_rt "-static-libgcc -static-libstdc++ -static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_mingw_static_rt}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_mingw_static_rt}")
set(CMAKE_EXE_LINKER_FLAGS_INIT    "${_mingw_static_rt}")
