#!/usr/bin/env bash
# Fails on any #include in src/ that points up the layer order, naming the file, the line and
# the two layers. Each folder of src/ is one layer and one library (see CMakeLists.txt); a file
# may include its own folder and the folders below it, never one above.
#   tools/check_layers.sh [ROOT]   checks ROOT/src (default: this repository)
set -euo pipefail

# Bottom to top. A new folder of src/ takes its place here.
layers=(json engine ui core services meta level level_ui platform app)

root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
cd "$root"
[ -d src ] || { echo "check_layers: no src folder in $root" >&2; exit 2; }

status=0
for dir in src/*/; do
    dir=${dir#src/}
    dir=${dir%/}
    if [[ " ${layers[*]} " != *" $dir "* ]]; then
        echo "src/$dir: folder not in the layer order (add it to tools/check_layers.sh)"
        status=1
    fi
done

find src -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.inl' \) -print0 |
    sort -z | xargs -0 -r awk -v order="${layers[*]}" '
    BEGIN {
        n = split(order, names, " ")
        for (i = 1; i <= n; ++i) rank[names[i]] = i
        bad = 0
    }
    FNR == 1 {
        split(FILENAME, parts, "/")
        from = parts[2]
    }
    /^[ \t]*#[ \t]*include[ \t]*["<]/ {
        target = $0
        sub(/^[ \t]*#[ \t]*include[ \t]*["<]/, "", target)
        sub(/[">].*/, "", target)
        if (index(target, "/") == 0) next
        to = substr(target, 1, index(target, "/") - 1)
        if (!(to in rank) || !(from in rank)) next
        if (rank[to] > rank[from]) {
            printf "%s:%d: %s includes \"%s\" from %s, a layer above it\n", FILENAME, FNR, from, target, to
            bad = 1
        }
    }
    END { exit bad }' || status=1

if [ "$status" -ne 0 ]; then
    echo "check_layers: includes must point down: ${layers[*]} (bottom to top)" >&2
fi
exit "$status"
