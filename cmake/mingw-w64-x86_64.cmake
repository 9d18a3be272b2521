# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 compilers (the POSIX thread model,
# which C++11 threads need). Used by scripts/build-windows-sdk for Qt and the libraries it builds,
# and by `make windows` for Kadrix itself. KADRIX_WINDOWS_SDK names the SDK's folder; the
# libraries and Qt's packages are looked up there and in MinGW's own tree, the programs on the host.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KADRIX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KADRIX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KADRIX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KADRIX_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${KADRIX_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${KADRIX_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT KADRIX_WINDOWS_SDK AND DEFINED ENV{KADRIX_WINDOWS_SDK})
    set(KADRIX_WINDOWS_SDK "$ENV{KADRIX_WINDOWS_SDK}")
endif()
# try_compile projects see the same SDK.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KADRIX_WINDOWS_SDK)

set(CMAKE_FIND_ROOT_PATH /usr/${KADRIX_MINGW_TRIPLET})
if(KADRIX_WINDOWS_SDK)
    list(PREPEND CMAKE_FIND_ROOT_PATH "${KADRIX_WINDOWS_SDK}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
