# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix).
#
#   cmake -S . -B build/win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#
# The POSIX thread model is the one whose libstdc++ has std::thread and
# std::mutex. Programs link statically, so an .exe runs without MinGW's DLLs.
# Where Wine is installed, it runs the programs the build and CTest start
# (test listing, tests); WINEPREFIX is taken from the environment.
# -DFOLION_WINE=OFF builds without running anything.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FOLION_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${FOLION_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FOLION_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${FOLION_MINGW_TRIPLET}-windres)

# Libraries, headers and packages come from the Windows side only; programs
# run during the build come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${FOLION_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# The import library would make the program need zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)

# Debian installs the 64-bit loader outside PATH unless the wine package is
# there too.
find_program(FOLION_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(FOLION_WINE AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all ${FOLION_WINE})
endif()

# Qt for Windows (scripts/windows-qt.sh): found in its own prefix, with the
# host's Qt of the same version supplying moc, rcc and uic.
# -DFOLION_WINDOWS_QT=<prefix>
if(FOLION_WINDOWS_QT)
  list(APPEND CMAKE_FIND_ROOT_PATH "${FOLION_WINDOWS_QT}")
  list(APPEND CMAKE_PREFIX_PATH "${FOLION_WINDOWS_QT}")
  set(QT_HOST_PATH /usr CACHE PATH "")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
endif()
