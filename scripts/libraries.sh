# What scripts/windows-libraries and scripts/web-libraries share: Debian's
# sources fetched once into $SOURCES, and stamps in $SYSROOT of what is
# built from them. Sourced.

# source_of PACKAGE: the folder of PACKAGE's unpacked Debian source, fetched
# once. The security archive does not always serve sources; the release's
# own suite then does.
source_of() {
    local package=$1
    local found
    found=$(find "$SOURCES" -mindepth 2 -maxdepth 2 -name debian -path "*/$package-*" -printf '%h\n' 2>/dev/null | head -n1)
    if [ -z "$found" ]; then
        local codename
        codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
        (cd "$SOURCES" && { apt-get source -qq "$package" >/dev/null 2>&1 \
            || apt-get source -qq "$package/$codename" >/dev/null; })
        found=$(find "$SOURCES" -mindepth 2 -maxdepth 2 -name debian -path "*/$package-*" -printf '%h\n' | head -n1)
    fi
    [ -n "$found" ] || { echo "no source of $package" >&2; exit 1; }
    echo "$found"
}

# built NAME VERSION: true when NAME at VERSION is in the sysroot already.
built() { [ -e "$SYSROOT/.built-$1-$2" ]; }
mark_built() { rm -f "$SYSROOT/.built-$1-"*; touch "$SYSROOT/.built-$1-$2"; }

