#!/bin/sh
# setup.sh [--tests] [--check] - installs what the build needs, builds the embedded
# interpreter and prepares the image decoder's source.
# With --tests it also installs what the tests and benchmarks need (test.sh passes it).
# With --check it changes nothing: it only answers, in a fraction of a second, whether
# anything is missing (status 1, naming what) or everything is in place (status 0, silent);
# ./test.sh --quick runs the setup only when this says something is missing.
# Idempotent: installs only missing Debian packages, fetches mruby's and stb's Debian source
# packages once, and builds mruby once per build configuration (the build directory is keyed
# by a digest of the config and the patches in their series' order, so rebuilding the engine
# never rebuilds mruby). Each patch folder's `series` gives the order its patches apply in;
# tools/apply_patches.sh applies them exactly (no fuzz, no offset) or stops, naming the patch.
# Installing packages needs root (or sudo); without either it prints the apt-get command to
# run and stops. Source packages are fetched without root, through an apt configuration of
# our own under .deps/apt that leaves the system's apt sources alone.
# Leaves .deps/mruby pointing at the current mruby build, and .deps/stb at stb_image patched
# with tools/stb-patches (the engine compiles it itself, so sanitizer and fuzz builds
# instrument the decoder too).
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
DEPS="$ROOT/.deps"
MRUBY_VERSION=3.1.0
# The version of Debian's stb source package; libstb-dev of the same version supplies the
# rest of stb (the font rasteriser).
STB_VERSION=0.0~git20220908.8b5f1f3+ds-1

# What the engine's build needs, then what only the tests and benchmarks need.
PACKAGES="libsdl2-dev libphysfs-dev libopenal-dev libstb-dev libcjson-dev liblodepng-dev
libmpg123-dev libvorbis-dev libcurl4-openssl-dev ca-certificates cmake g++ make pkg-config ruby rake
fonts-dejavu-core dpkg-dev xz-utils patch"
# The renderer tests draw in a window on Xvfb with SDL's opengl and opengles2 renderers, which
# load Mesa's GL (GLX) and GLES (EGL) drivers at run time; the media layer's message box (the
# start-up failure's) needs an X font, which Xvfb has only from xfonts-base; test.sh checks the
# format of changed C++ files with clang-format-14.
TEST_PACKAGES="libgtest-dev libbenchmark-dev xvfb xdotool clang-14 libclang-rt-14-dev clang-format-14
libgl1 libglx-mesa0 libegl1 libegl-mesa0 libgles2 libgl1-mesa-dri xfonts-base"
CHECK_ONLY=""
for arg in "$@"; do
    case "$arg" in
    --tests) PACKAGES="$PACKAGES $TEST_PACKAGES" ;;
    --check) CHECK_ONLY=1 ;;
    *)
        echo "usage: tools/setup.sh [--tests] [--check]" >&2
        exit 2
        ;;
    esac
done

say() { echo "setup: $*"; }

# The listed packages that are not installed, asked of dpkg in one call.
missing_packages() {
    installed=" $(dpkg-query -W -f='${Package} ${Status}\n' $PACKAGES 2>/dev/null |
        awk '/ ok installed$/ { printf "%s ", $1 }')"
    for p in $PACKAGES; do
        case "$installed" in
        *" $p "*) ;;
        *) printf ' %s' "$p" ;;
        esac
    done
}

install_missing_packages() {
    missing=$(missing_packages)
    [ -z "$missing" ] && return 0
    command="apt-get update && apt-get install -y --no-install-recommends$missing"
    if [ "$(id -u)" = 0 ]; then
        say "installing$missing"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
    elif command -v sudo >/dev/null 2>&1; then
        say "installing$missing (through sudo)"
        sudo apt-get update -qq
        sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
    else
        say "these Debian packages are missing:$missing"
        say "installing them needs root, and this user is not root and has no sudo; as root, run:"
        echo "    $command"
        say "then run this again."
        exit 1
    fi
}

# An apt configuration of our own under .deps/apt: deb-src entries mirroring the machine's own
# deb entries (keeping their keyrings), with its own package lists and cache, so that fetching
# a source package needs neither root nor a change to the system's apt sources.
APT_DIR="$DEPS/apt"
private_apt() {
    tool=$1 && shift
    "$tool" -o Dir::Etc::SourceList="$APT_DIR/sources.list" -o Dir::Etc::SourceParts="$APT_DIR/sources.list.d" \
        -o Dir::State::Lists="$APT_DIR/lists" -o Dir::Cache="$APT_DIR/cache" -o Debug::NoLocking=1 "$@"
}

prepare_private_apt() {
    rm -rf "$APT_DIR" && mkdir -p "$APT_DIR/sources.list.d" "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial"
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -r "$f" ] || continue
        case "$f" in *tessaroven-deb-src*) continue ;; esac # what earlier versions of this script added
        # deb822 stanzas: keep those whose Types include deb, turned into deb-src
        awk 'BEGIN { RS=""; ORS="\n\n" }
             /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|\n|$)/ {
                 sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$APT_DIR/sources.list.d/deb-src.sources"
    done
    : >"$APT_DIR/sources.list"
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -r "$f" ] || continue
        case "$f" in *tessaroven-deb-src*) continue ;; esac
        sed -n 's/^[ \t]*deb[ \t]/deb-src /p' "$f" >>"$APT_DIR/sources.list"
    done
    say "reading the source package lists of the machine's suites (into .deps/apt)"
    private_apt apt-get update -qq || { say "apt-get update of the private source lists failed"; exit 1; }
}

private_apt_ready=""
ensure_private_apt() {
    [ -n "$private_apt_ready" ] && return 0
    prepare_private_apt
    private_apt_ready=1
}

fetch_mruby_source() {
    [ -f "$DEPS/src/mruby-$MRUBY_VERSION/Rakefile" ] && return 0
    ensure_private_apt
    # Debian's version of the package: the upstream version and a Debian revision.
    version=$(private_apt apt-cache showsrc mruby 2>/dev/null | sed -n "s/^Version: \($MRUBY_VERSION-[^ ]*\)\$/\1/p" | head -1)
    [ -n "$version" ] || { say "no source package of mruby $MRUBY_VERSION in the machine's suites"; exit 1; }
    say "fetching mruby $version from Debian's source package"
    rm -rf "$DEPS/src.tmp" && mkdir -p "$DEPS/src.tmp"
    (cd "$DEPS/src.tmp" && private_apt apt-get source -qq "mruby=$version" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
    [ -f "$DEPS/src.tmp/mruby-$MRUBY_VERSION/Rakefile" ] || { say "apt-get source mruby failed"; exit 1; }
    rm -rf "$DEPS/src" && mv "$DEPS/src.tmp" "$DEPS/src"
}

# The file names tools/$1/series lists, in its order, one a line. cmake/PatchSeries.cmake reads
# it, as the configuration does, and stops, naming the file, on a patch of the folder that the
# series leaves out or a line that names none.
series_patches() {
    names=$(cmake -DPATCH_DIR="$ROOT/tools/$1" -P "$ROOT/cmake/PatchSeries.cmake" 2>&1) ||
        { echo "$names" >&2; say "tools/$1/series does not match the folder" >&2; exit 1; }
    echo "$names"
}

# The digest takes the series' names and its patches in its order, so that reordering the series
# makes a build directory of its own too.
mruby_build_dir() {
    names=$(series_patches mruby-patches)
    key=$( (cat "$ROOT/tools/mruby_build_config.rb" "$ROOT/tools/mruby-defines.txt" && echo "$names" &&
        cd "$ROOT/tools/mruby-patches" && cat $names "$ROOT"/tools/mruby-pgo/*) | sha256sum | cut -c1-16)
    echo "$DEPS/mruby-$MRUBY_VERSION-$key"
}

# One pass of mruby's build into $out/build; $1 is the profile-guided phase (MRUBY_PGO), $2
# what to call it in the line a minute that tools/with_progress.sh prints while it runs.
rake_mruby() {
    "$ROOT/tools/with_progress.sh" "$2" "$out/build" sh -c 'cd "$1/src" && MRUBY_PGO=$2 MRUBY_CONFIG="$3" \
        MRUBY_BUILD_DIR="$1/build" rake -m -j"$(nproc)" all >>"$1/build.log" 2>&1' \
        rake "$out" "$1" "$ROOT/tools/mruby_build_config.rb" ||
        { tail -30 "$out/build.log"; say "mruby build failed ($1 pass)"; exit 1; }
}

# Minutes since $1 (seconds since the epoch), for the phase lines.
minutes_since() {
    echo $((($(date +%s) - $1 + 30) / 60))
}

# Builds mruby from a patched copy of the pristine source, in a directory keyed by a digest
# of the build config, the defines, our patches and the training run. The library is built
# profile-guided: instrumented, then trained on tools/mruby-pgo/train.rb (game-style ticks;
# the counters land beside the objects), then built again from those counters. That costs a
# second build and a training run of about a second; a simulation step at 100,000 Hash
# sprites takes about 12% less time than with the plain build. It says what it is doing: a
# line as each phase starts and, while one runs, a line a minute (the README gives the time
# to expect).
build_mruby() {
    out=$(mruby_build_dir)
    if [ ! -f "$out/build/host/lib/libmruby.a" ] || [ ! -x "$out/build/host/bin/mrbc" ]; then
        began=$(date +%s)
        say "building mruby (config ${out##*-}): profile-guided, two builds and a training run"
        say "  its log: $out/build.log"
        rm -rf "$out" && mkdir -p "$out"
        say "  1/4 copying and patching the source"
        cp -a "$DEPS/src/mruby-$MRUBY_VERSION" "$out/src"
        "$ROOT/tools/apply_patches.sh" "$ROOT/tools/mruby-patches" "$out/src" || exit 1
        : >"$out/build.log"
        say "  2/4 the instrumented build ($(nproc) jobs)"
        rake_mruby generate "the instrumented build"
        compiled=$(find "$out/build" -name '*.o' | wc -l)
        say "  3/4 the training run (after $(minutes_since "$began") min)"
        defines=$(sed -n 's/^\([A-Za-z_].*\)$/-D\1/p' "$ROOT/tools/mruby-defines.txt")
        gcc -O2 -fprofile-generate $defines -I"$out/src/include" -I"$out/build/host/include" \
            "$ROOT/tools/mruby-pgo/train.c" "$out/build/host/lib/libmruby.a" -lm -o "$out/train" \
            >>"$out/build.log" 2>&1 && "$out/train" "$ROOT/tools/mruby-pgo/train.rb" >>"$out/build.log" 2>&1 ||
            { tail -30 "$out/build.log"; say "mruby training run failed"; exit 1; }
        # Everything built is rebuilt; the counters (*.gcda) stay for the second pass.
        find "$out/build" \( -name '*.o' -o -name '*.a' \) -delete
        rm -rf "$out/build/host/bin" "$out/train"
        say "  4/4 the build from the training's counters, $compiled objects again (after $(minutes_since "$began") min)"
        rake_mruby use "the second build"
        say "mruby is built (in $(minutes_since "$began") min)"
    fi
    if [ "$(readlink "$DEPS/mruby" 2>/dev/null)" != "$(basename "$out")" ]; then
        ln -sfn "$(basename "$out")" "$DEPS/mruby"
        # The link now names another build, perhaps an older one: the engine links the
        # library through it and would otherwise keep the one it was linked with, and its
        # objects would keep the layout of the interpreter's records (mrb_state) from the
        # headers they were compiled with, older than those of the build now named.
        touch "$out/build/host/lib/libmruby.a"
        find "$out/src/include" "$out/build/host/include" -type f -exec touch {} +
    fi
}

STB_SRC="$DEPS/stb-src/$STB_VERSION"
fetch_stb_source() {
    [ -f "$STB_SRC/stb_image.h" ] && return 0
    ensure_private_apt
    say "fetching stb $STB_VERSION from Debian's source package"
    rm -rf "$DEPS/stb-src.tmp" && mkdir -p "$DEPS/stb-src.tmp"
    (cd "$DEPS/stb-src.tmp" && private_apt apt-get source -qq "libstb=$STB_VERSION" 2>&1 |
        grep -v -e '^W: Download is performed unsandboxed' -e '^dpkg-source: info' || true)
    unpacked=$(ls -d "$DEPS"/stb-src.tmp/libstb-*/ 2>/dev/null | head -1)
    [ -n "$unpacked" ] && [ -f "$unpacked/stb_image.h" ] || { say "apt-get source libstb failed"; exit 1; }
    mkdir -p "$STB_SRC" && cp "$unpacked/stb_image.h" "$STB_SRC/" && rm -rf "$DEPS/stb-src.tmp"
}

stb_dir() {
    names=$(series_patches stb-patches)
    key=$( (cat "$STB_SRC/stb_image.h" && echo "$names" && cd "$ROOT/tools/stb-patches" && cat $names) |
        sha256sum | cut -c1-16)
    echo "$DEPS/stb-$key"
}

# stb_image.h with our patches, in a directory keyed by a digest of the patches; the engine
# includes it as <stb/stb_image.h> from .deps/stb/include.
patch_stb_image() {
    out=$(stb_dir)
    if [ ! -f "$out/include/stb/stb_image.h" ]; then
        say "patching stb_image (patches ${out##*-})"
        rm -rf "$out" && mkdir -p "$out/work"
        cp "$STB_SRC/stb_image.h" "$out/work/"
        "$ROOT/tools/apply_patches.sh" "$ROOT/tools/stb-patches" "$out/work" || exit 1
        mkdir -p "$out/include/stb" && mv "$out/work/stb_image.h" "$out/include/stb/" && rm -rf "$out/work"
    fi
    # Re-pointed at an older, already patched folder, the link would leave a header older than
    # the objects compiled from the other patches: touch it so the decoder is compiled again.
    if [ "$(readlink "$DEPS/stb" 2>/dev/null)" != "$(basename "$out")" ]; then
        ln -sfn "$(basename "$out")" "$DEPS/stb"
        touch "$out/include/stb/stb_image.h"
    fi
}

# Whether everything the steps below would make is in place, for the current configuration
# and patches: the packages, and .deps/mruby and .deps/stb pointing at builds of them.
check_only() {
    missing=$(missing_packages)
    [ -z "$missing" ] || { say "missing packages:$missing"; exit 1; }
    mruby=$(mruby_build_dir)
    [ "$(readlink "$DEPS/mruby" 2>/dev/null)" = "${mruby##*/}" ] && [ -f "$mruby/build/host/lib/libmruby.a" ] &&
        [ -x "$mruby/build/host/bin/mrbc" ] || { say "mruby is not built for the current configuration"; exit 1; }
    [ -f "$STB_SRC/stb_image.h" ] && stb=$(stb_dir) && [ "$(readlink "$DEPS/stb" 2>/dev/null)" = "${stb##*/}" ] &&
        [ -f "$stb/include/stb/stb_image.h" ] || { say "stb_image is not patched for the current patches"; exit 1; }
    exit 0
}

[ -n "$CHECK_ONLY" ] && check_only
mkdir -p "$DEPS"
install_missing_packages
fetch_mruby_source
build_mruby
fetch_stb_source
patch_stb_image
