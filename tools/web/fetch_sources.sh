#!/usr/bin/env bash
# Fetches and unpacks the Debian source packages the web build compiles with emcc.
#   tools/web/fetch_sources.sh [DIR]     (default: build/web-src)
# Needs a deb-src entry; one for the machine's own Debian suites is added when none is there
# (as root, or through sudo). Already unpacked packages are kept.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dest=${1:-$root/build/web-src}
mkdir -p "$dest"
cd "$dest"

# package name -> folder its upstream tarball unpacks to (a glob)
declare -A folders=(
    [zlib]="zlib-*" [libsdl2]="SDL2-2.*" [libsdl2-image]="SDL2_image-*"
    [libsdl2-ttf]="SDL2_ttf-*" [libsdl2-mixer]="SDL2_mixer-*" [freetype]="freetype-*"
    [harfbuzz]="harfbuzz-*" [qrencode]="qrencode-*" [fmtlib]="fmtlib-*" [openssl]="openssl-*"
    [libwebp]="libwebp-*"
)

have() { compgen -G "$1/" > /dev/null; }

missing=()
for p in "${!folders[@]}"; do
    have "${folders[$p]}" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && { echo "web sources: all present in $dest"; exit 0; }

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
if ! grep -rqs '^\(Types:.*deb-src\|deb-src \)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "web sources: adding a deb-src entry for $(. /etc/os-release && echo "$VERSION_CODENAME")"
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        "$codename" "$codename" | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/tiletrio-src.sources > /dev/null
    "${sudo_cmd[@]}" apt-get update -q
fi

tarball_of() { ls ./"$1"_*.orig.tar.* 2>/dev/null | grep -v '\.asc$' | grep -v -- '-ft2' | head -n 1 || true; }
updated=0
for p in "${missing[@]}"; do
    # Only the upstream tarball is used; a missing Debian patch archive is not fatal.
    apt-get source --download-only -q "$p" || true
    tarball=$(tarball_of "$p")
    if [ -z "$tarball" ] && [ "$updated" = 0 ]; then
        # The source lists may never have been read on this machine.
        "${sudo_cmd[@]}" apt-get update -q
        updated=1
        apt-get source --download-only -q "$p" || true
        tarball=$(tarball_of "$p")
    fi
    if [ -z "$tarball" ]; then
        echo "web sources: could not download the source of $p" >&2
        exit 1
    fi
    echo "web sources: unpacking $tarball"
    tar xf "$tarball"
    have "${folders[$p]}" || { echo "web sources: $tarball did not unpack to ${folders[$p]}" >&2; exit 1; }
done
echo "web sources: ready in $dest"
