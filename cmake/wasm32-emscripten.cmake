# Building for the browser with Debian's emscripten, against the static
# libraries that scripts/web-libraries builds from Debian's own sources into
# build-web/sysroot. What is built runs in node (tests) and in a browser.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

if(NOT KESTRIN_WEB_SYSROOT)
    set(KESTRIN_WEB_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build-web/sysroot")
endif()
get_filename_component(KESTRIN_WEB_SYSROOT "${KESTRIN_WEB_SYSROOT}" ABSOLUTE)
list(PREPEND CMAKE_FIND_ROOT_PATH "${KESTRIN_WEB_SYSROOT}")
# WebAssembly's 128-bit SIMD: Highway's WASM target needs it to be found.
# C++ exceptions are caught, as WebAssembly's own exceptions (smaller and
# faster than emscripten's in JavaScript; every browser of the last years
# and node run them), and the memory grows as images need it.
set(CMAKE_C_FLAGS_INIT "-msimd128")
set(CMAKE_CXX_FLAGS_INIT "-msimd128 -fwasm-exceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fwasm-exceptions -sALLOW_MEMORY_GROWTH=1")
# A release is linked for speed: linked for size, the kernels ran up to
# three times slower. (Which sources are compiled for size, the project's
# CMakeLists.txt and scripts/web-libraries say.)
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-O3")

# node 20 loads emscripten 3.1.6's modules only without its own fetch.
set(CMAKE_CROSSCOMPILING_EMULATOR node --no-experimental-fetch)
