# Cross-building for 64-bit Windows with Debian's mingw-w64 (posix threads),
# against the static libraries that scripts/windows-libraries builds from
# Debian's own sources into build-windows/sysroot. What is built runs under
# Wine, through scripts/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT KESTRIN_WINDOWS_SYSROOT)
    set(KESTRIN_WINDOWS_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build-windows/sysroot")
endif()
get_filename_component(KESTRIN_WINDOWS_SYSROOT "${KESTRIN_WINDOWS_SYSROOT}" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH "${KESTRIN_WINDOWS_SYSROOT}" /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# One executable a program: the C and C++ runtimes and winpthreads linked in,
# so that it imports only Windows' own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run")
