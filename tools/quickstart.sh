#!/usr/bin/env bash
# One step from a fresh Debian 12 machine to a running game or a full test run:
#   tools/quickstart.sh play [game options]   installs what is missing, builds, starts the game
#   tools/quickstart.sh test                  installs what is missing, builds, runs every test
#   tools/quickstart.sh serve [game options]  builds, starts tiletrio-service on 127.0.0.1 and the
#                                             game talking to it (data under build/serve)
#   tools/quickstart.sh web [--port N]        installs what is missing, builds the game for
#                                             browsers and serves it on 127.0.0.1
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
    libfmt-dev libcpp-httplib-dev libmicrohttpd-dev
    libsqlite3-dev libpq-dev libargon2-dev postgresql
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    sox xvfb xauth
)

# The browser build: Debian's emscripten, the fonts subsetter, the source packages' tools,
# libwebp's tools (cwebp, dwebp: the page's pictures) and, for its test, Chromium. Node.js and
# npm are taken as they are when present (the machine may carry its own build of them), else
# from Debian.
web_packages=(emscripten python3-fonttools dpkg-dev chromium webp)
if [ "$mode" = web ] || [ "$mode" = test ]; then
    packages+=("${web_packages[@]}")
    command -v node > /dev/null || packages+=(nodejs)
    command -v npm > /dev/null || packages+=(npm)
fi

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

# Builds the web preset from the assets of the desktop build in build/$1.
build_web() {
    export NODE_PATH=/usr/share/nodejs
    tools/web/fetch_sources.sh "$root/build/web-src"
    cmake --preset web -DTT_HOST_ASSETS="$root/build/$1/assets"
    cmake --build --preset web -j "$jobs"
    (cd tools/web/browser_test && npm install --no-audit --no-fund --no-package-lock --silent)
}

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
        echo "Running the suite again with every presented frame checked against a whole repaint"
        TILETRIO_CHECK_FRAMES=1 ctest --preset dev -j "$jobs"
        if [ "${TILETRIO_SKIP_ASAN:-0}" != 1 ]; then
            echo "Running the suite again under the address and undefined-behaviour sanitizers"
            cmake --preset asan-ubsan
            cmake --build --preset asan-ubsan -j "$jobs"
            ctest --preset asan-ubsan -j "$jobs"
        fi
        if [ "${TILETRIO_SKIP_WEB:-0}" != 1 ]; then
            echo "Building the game for browsers and playing it in headless Chromium"
            build_web dev
            node tools/web/browser_test/play_test.mjs --dir "$root/build/web" --out "$root/build/web-test"
        fi
        ;;
    web)
        cmake --preset release
        cmake --build --preset release -j "$jobs"
        build_web release
        exec node tools/web/serve.mjs --dir "$root/build/web" "$@"
        ;;
    serve)
        cmake --preset release
        cmake --build --preset release -j "$jobs"
        data="$root/build/serve"
        port=${TILETRIO_SERVICE_PORT:-18400}
        mkdir -p "$data/game"
        # The payment provider's shared secret: made once, readable only by its owner.
        if [ ! -s "$data/pay-secret" ]; then
            (umask 077 && head -c 32 /dev/urandom | base64 >"$data/pay-secret")
        fi
        service=("$root/build/release/tools/service/tiletrio-service" --db "$data/service.db")
        if [ ! -f "$data/service.db" ]; then
            "${service[@]}" catalogue import "$root/assets/res/OfflineIAP.json" --app tiletrio
            "${service[@]}" redeem add --app tiletrio --code WELCOME --rewards '[["coin",200]]' --uses -1
            "${service[@]}" config set --app tiletrio SupportIAP true
            "${service[@]}" config set --app tiletrio SupportCDKey true
            "${service[@]}" config set --app tiletrio SupportQRCode true
            # A house advert for TV builds (tools/quickstart.sh serve --tv-mode).
            "${service[@]}" ads add --app tiletrio --type 1 --url https://tiletrio.example.org/ \
                --image "$root/build/release/assets/Wallpapers/WallPaper_3.png"
        fi
        "${service[@]}" --listen "127.0.0.1:$port" --pay-secret-file "$data/pay-secret" \
            --id-secret-file "$data/id-secret" \
            >>"$data/service.log" 2>&1 &
        service_pid=$!
        trap 'kill "$service_pid" 2>/dev/null || true' EXIT
        for _ in $(seq 50); do
            (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
            sleep 0.1
        done
        echo "tiletrio-service on http://127.0.0.1:$port (log: $data/service.log)"
        TILETRIO_PAY_SECRET=$(cat "$data/pay-secret") \
            "$root/build/release/tiletrio" --service "http://127.0.0.1:$port" --data-dir "$data/game" "$@"
        ;;
    *)
        echo "usage: $0 play [game options] | test | serve [game options] | web [--port N]" >&2
        exit 2
        ;;
esac
