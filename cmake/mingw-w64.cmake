# Cross-building for 64-bit Windows with Debian's MinGW-w64 (posix threads: std::thread).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTOVREL_WINDOWS_PREFIX=<deps prefix> ...
# The prefix holds the libraries built for Windows (libdeflate, LodePNG) and the header-only
# ones; `./dev windows` fills it. The window also needs -DTOVREL_WINDOWS_QT=<Qt for Windows>
# (scripts/windows-qt.sh makes it) and the host's Qt tools (-DQT_HOST_PATH=/usr). Programs run
# through Wine where the build needs to run one.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOVREL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TOVREL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOVREL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TOVREL_MINGW}-windres)
set(CMAKE_AR ${TOVREL_MINGW}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${TOVREL_MINGW}-ranlib CACHE FILEPATH "")

# The prefixes reach try_compile projects too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TOVREL_WINDOWS_PREFIX TOVREL_WINDOWS_QT)
set(CMAKE_FIND_ROOT_PATH /usr/${TOVREL_MINGW} ${TOVREL_WINDOWS_PREFIX} ${TOVREL_WINDOWS_QT})
set(CMAKE_PREFIX_PATH ${TOVREL_WINDOWS_PREFIX} ${TOVREL_WINDOWS_QT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(TOVREL_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} ${TOVREL_WINDOWS_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# One self-contained .exe each: the C++ run-time and the thread library linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Debian keeps wine64 out of PATH unless the "wine" wrapper package is installed.
find_program(TOVREL_WINE64 wine64 PATHS /usr/lib/wine)
if(TOVREL_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TOVREL_WINE64})
endif()
