#!/usr/bin/env bash
# One step from a fresh Debian 12 machine to a running game or a full test run:
#   tools/quickstart.sh play [game options]   installs what is missing, builds, starts the game
#   tools/quickstart.sh test                  installs what is missing, builds, runs every test
set -euo pipefail

mode=${1:-play}
[ $# -gt 0 ] && shift
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

packages=(
    cmake ninja-build g++ pkg-config git
    libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
    libfontconfig-dev fonts-noto-cjk fonts-noto-color-emoji
    libssl-dev zlib1g-dev libcurl4-openssl-dev libqrencode-dev libnotify-dev libpcre2-dev
    libfmt-dev libcpp-httplib-dev
    libsqlite3-dev libpq-dev libargon2-dev postgresql
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    sox xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing missing packages: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
else
    echo "All required packages are installed."
fi

jobs=$(nproc)
case "$mode" in
    play)
        cmake --preset release
        cmake --build --preset release -j "$jobs"
        exec "$root/build/release/tiletrio" "$@"
        ;;
    test)
        export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
        cmake --preset dev
        cmake --build --preset dev -j "$jobs"
        ctest --preset dev -j "$jobs"
        if [ "${TILETRIO_SKIP_ASAN:-0}" != 1 ]; then
            echo "Running the suite again under the address and undefined-behaviour sanitizers"
            cmake --preset asan-ubsan
            cmake --build --preset asan-ubsan -j "$jobs"
            ctest --preset asan-ubsan -j "$jobs"
        fi
        ;;
    *)
        echo "usage: $0 play [game options] | test" >&2
        exit 2
        ;;
esac
