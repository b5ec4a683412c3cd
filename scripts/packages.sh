# Debian packages the project needs, and a helper that installs the missing
# ones. Sourced by the other scripts.

BUILD_PACKAGES=(cmake g++ make pkg-config libpng-dev libhwy-dev libtomlplusplus-dev nlohmann-json3-dev libgif-dev libwebp-dev qt6-base-dev qt6-qpa-plugins
    qt6-wayland libxkbcommon-x11-0 fonts-wine fonts-dejavu-core)
# chromium, godot3 and love draw the spells as shaders in the tests.
TEST_PACKAGES=(googletest strace libgtest-dev libgmock-dev python3 xvfb xclip libx11-dev libxtst-dev xauth desktop-file-utils appstream dpkg-dev
    weston wl-clipboard openbox xdotool chromium godot3 love glslang-tools spirv-cross)
FUZZ_PACKAGES=(cmake make clang libclang-rt-14-dev libpng-dev libtomlplusplus-dev libhwy-dev libgif-dev nlohmann-json3-dev zlib1g-dev
    glslang-dev python3)
# The core's cross build for 64-bit ARM: Debian's cross compiler, the arm64
# libraries side by side with the machine's own, and qemu to run the tests.
ARM64_PACKAGES=(cmake make g++-aarch64-linux-gnu qemu-user libpng-dev:arm64 zlib1g-dev:arm64 libhwy-dev:arm64 libgif-dev:arm64 nlohmann-json3-dev
    libgtest-dev:arm64 libtomlplusplus-dev:arm64)
# The Windows build: mingw-w64 with posix threads, Wine to run what it builds,
# NSIS and zip for what a Windows user downloads, and the header-only
# libraries the cross build takes from Debian's headers. The other
# libraries are built from Debian's source packages (scripts/windows-libraries).
WINDOWS_PACKAGES=(cmake make g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 nsis zip fonts-wine
    libtomlplusplus-dev nlohmann-json3-dev googletest icoutils dpkg-dev xvfb xdotool x11-utils unzip)
# The browser build: Debian's emscripten (clang, node), and the header-only
# libraries from Debian's headers; the others come from Debian's sources
# (scripts/web-libraries).
WEB_PACKAGES=(cmake make emscripten nodejs chromium libtomlplusplus-dev nlohmann-json3-dev googletest dpkg-dev)
BENCH_PACKAGES=(libbenchmark-dev libopencv-dev python3)

sudo_if_needed() {
    if [ "$(id -u)" -ne 0 ]; then sudo "$@"; else "$@"; fi
}

# apt_get ARGS...: apt-get that waits (up to ten minutes) for another apt-get
# or an unattended upgrade to let go of dpkg's lock instead of failing.
APT_LOCK_WAIT=${APT_LOCK_WAIT:-600}
apt_get() {
    sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$APT_LOCK_WAIT" "$@"
}

# ensure_foreign_architecture ARCH: lets dpkg install ARCH's packages beside
# the machine's own (multiarch); the next ensure_packages reads the lists anew.
ensure_foreign_architecture() {
    if ! dpkg --print-foreign-architectures | grep -qx "$1"; then
        sudo_if_needed dpkg --add-architecture "$1"
        apt_get update -qq
    fi
}

# ensure_source_lists: a deb-src entry beside each of the machine's own deb
# entries (same archive, same suites), so that apt-get source finds the
# sources of the very packages the machine installs.
ensure_source_lists() {
    local list=/etc/apt/sources.list.d/kestrin-sources.sources
    [ -e "$list" ] && return 0
    local from
    for from in /etc/apt/sources.list.d/*.sources; do
        [ -e "$from" ] || continue
        sed -n 's/^Types: deb$/Types: deb-src/; p' "$from"
        echo
    done | sudo_if_needed tee "$list.tmp" >/dev/null
    if [ -e /etc/apt/sources.list ]; then
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | sudo_if_needed tee /etc/apt/sources.list.d/kestrin-sources.list >/dev/null
    fi
    sudo_if_needed mv "$list.tmp" "$list"
    apt_get update -qq
}

# ensure_packages NAME...: installs those that are not installed yet, through
# sudo when not root; does nothing (and needs no network) when all are there.
ensure_packages() {
    local missing=()
    local name
    for name in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$name")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    apt_get update -qq
    apt_get install -y -qq "${missing[@]}"
}

# ensure_engine_readers: game engines' own readers of sheet data and the
# engines the shaders are drawn in (Phaser 3, PixiJS 8, three.js, Godot 4.6's
# web export template, pinned by tests/engines/package-lock.json) from the
# npm registry, for the tests to run in node and Chromium, in build-engines/.
# Peers that a package names but the tests never load (React, beside the
# Godot template) are left out, and no package's install script runs: the
# tests take the packages' files, pinned by their hashes, and nothing else.
ensure_engine_readers() {
    command -v node >/dev/null || ensure_packages nodejs
    command -v npm >/dev/null || ensure_packages npm
    local dir=$ROOT/build-engines
    if [ -d "$dir/node_modules" ] && cmp -s "$ROOT/tests/engines/package-lock.json" "$dir/package-lock.json"; then
        return 0
    fi
    mkdir -p "$dir"
    cp "$ROOT/tests/engines/package.json" "$ROOT/tests/engines/package-lock.json" "$dir/"
    (cd "$dir" && npm ci --legacy-peer-deps --ignore-scripts --no-audit --no-fund --loglevel=error)
}

# configure_and_build PRESET [CMAKE_ARGS...]: an out-of-tree build with one
# of CMakePresets.json's presets, safe to repeat.
configure_and_build() {
    local preset=$1
    shift
    (cd "$ROOT" && cmake --preset "$preset" "$@" >/dev/null && cmake --build --preset "$preset" -j "$(nproc)")
}
