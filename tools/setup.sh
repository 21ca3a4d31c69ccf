#!/bin/sh
# setup.sh - installs what the build needs and builds the embedded interpreter.
# Idempotent: installs only missing Debian packages, fetches mruby's Debian source package
# once, and builds mruby once per build configuration (the build directory is keyed by a
# digest of the config, so rebuilding the engine never rebuilds mruby).
# Leaves .deps/mruby pointing at the current mruby build.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
DEPS="$ROOT/.deps"
MRUBY_VERSION=3.1.0

PACKAGES="libsdl2-dev libphysfs-dev libopenal-dev libstb-dev libcjson-dev liblodepng-dev
libmpg123-dev libcurl4-openssl-dev ca-certificates cmake g++ make pkg-config libgtest-dev
libbenchmark-dev ruby rake fonts-dejavu-core dpkg-dev xz-utils patch xvfb xdotool"

say() { echo "setup: $*"; }

as_root() {
    if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing_packages() {
    missing=""
    for p in $PACKAGES; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
            missing="$missing $p"
        fi
    done
    [ -z "$missing" ] && return 0
    say "installing$missing"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
}

# Adds deb-src entries mirroring the machine's own deb entries, in a file of our own.
ensure_deb_src() {
    apt-cache showsrc mruby >/dev/null 2>&1 && apt-cache showsrc mruby | grep -q "^Version: $MRUBY_VERSION" && return 0
    say "adding deb-src entries for the machine's suites"
    tmp=$(mktemp)
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        case "$f" in *tessaroven-deb-src*) continue ;; esac
        # deb822 stanzas: keep those whose Types include deb, turned into deb-src
        awk 'BEGIN { RS=""; ORS="\n\n" }
             /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|\n|$)/ {
                 sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$tmp"
    done
    if [ -s "$tmp" ]; then
        as_root cp "$tmp" /etc/apt/sources.list.d/tessaroven-deb-src.sources
    fi
    : >"$tmp"
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^[ \t]*deb[ \t]/deb-src /p' /etc/apt/sources.list >>"$tmp"
    fi
    if [ -s "$tmp" ]; then
        as_root cp "$tmp" /etc/apt/sources.list.d/tessaroven-deb-src.list
    fi
    rm -f "$tmp"
    as_root apt-get update -qq
}

fetch_mruby_source() {
    [ -f "$DEPS/src/mruby-$MRUBY_VERSION/Rakefile" ] && return 0
    ensure_deb_src
    say "fetching mruby $MRUBY_VERSION from Debian's source package"
    rm -rf "$DEPS/src.tmp" && mkdir -p "$DEPS/src.tmp"
    (cd "$DEPS/src.tmp" && apt-get source -qq "mruby=$MRUBY_VERSION" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
    [ -f "$DEPS/src.tmp/mruby-$MRUBY_VERSION/Rakefile" ] || { say "apt-get source mruby failed"; exit 1; }
    rm -rf "$DEPS/src" && mv "$DEPS/src.tmp" "$DEPS/src"
}

# Builds mruby from a patched copy of the pristine source, in a directory keyed by a digest
# of the build config, the defines and our patches.
build_mruby() {
    key=$(cat "$ROOT/tools/mruby_build_config.rb" "$ROOT/tools/mruby-defines.txt" \
        "$ROOT"/tools/mruby-patches/*.patch | sha256sum | cut -c1-16)
    out="$DEPS/mruby-$MRUBY_VERSION-$key"
    if [ ! -f "$out/build/host/lib/libmruby.a" ] || [ ! -x "$out/build/host/bin/mrbc" ]; then
        say "building mruby (config $key)"
        rm -rf "$out" && mkdir -p "$out"
        cp -a "$DEPS/src/mruby-$MRUBY_VERSION" "$out/src"
        for patch in "$ROOT"/tools/mruby-patches/*.patch; do
            patch -s -d "$out/src" -p1 <"$patch" || { say "patch $patch failed"; exit 1; }
        done
        (cd "$out/src" &&
            MRUBY_CONFIG="$ROOT/tools/mruby_build_config.rb" MRUBY_BUILD_DIR="$out/build" \
                rake -m -j"$(nproc)" all >"$out/build.log" 2>&1) ||
            { tail -30 "$out/build.log"; say "mruby build failed"; exit 1; }
    fi
    ln -sfn "$(basename "$out")" "$DEPS/mruby"
}

mkdir -p "$DEPS"
install_missing_packages
fetch_mruby_source
build_mruby
