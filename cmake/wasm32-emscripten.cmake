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
# C++ exceptions are caught (emscripten leaves catching out by default),
# and the memory grows as images need it.
set(CMAKE_C_FLAGS_INIT "-msimd128")
set(CMAKE_CXX_FLAGS_INIT "-msimd128 -fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions -sALLOW_MEMORY_GROWTH=1")

# node 20 loads emscripten 3.1.6's modules only without its own fetch.
set(CMAKE_CROSSCOMPILING_EMULATOR node --no-experimental-fetch)
