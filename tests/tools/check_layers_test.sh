#!/usr/bin/env bash
# tools/check_layers.sh over small trees: each case is one file with one include line, and the
# output the check must give ("" when the tree must pass).
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
run_case() {
    local file=$1 line=$2 expected=$3
    rm -rf "$work/tree" && mkdir -p "$work/tree/$(dirname "$file")"
    printf '// a test file\n%s\n' "$line" >"$work/tree/$file"
    local out status
    out=$("$check" "$work/tree" 2>/dev/null)
    status=$?
    if [ -z "$expected" ]; then
        [ "$status" -eq 0 ] && [ -z "$out" ] && return
    else
        [ "$status" -ne 0 ] && [ "$out" = "$expected" ] && return
    fi
    echo "FAIL: $file with '$line': status $status, output '$out', expected '${expected:-pass}'"
    failed=1
}

run_case src/core/a.cpp '#include "level/level_module.h"' \
    'src/core/a.cpp:2: core includes "level/level_module.h" from level, a layer above it'
run_case src/ui/b.h '  #  include <core/timers.h>' \
    'src/ui/b.h:2: ui includes "core/timers.h" from core, a layer above it'
run_case src/json/c.cpp '#include "engine/log.h"' \
    'src/json/c.cpp:2: json includes "engine/log.h" from engine, a layer above it'
run_case src/level_ui/d.cpp '#include "app/launcher.h"' \
    'src/level_ui/d.cpp:2: level_ui includes "app/launcher.h" from app, a layer above it'
run_case src/newfolder/e.cpp '#include "json/json.h"' \
    'src/newfolder: folder not in the layer order (add it to tools/check_layers.sh)'
run_case src/app/f.cpp '#include "level_ui/level_screen.h"' ''
run_case src/level/g.cpp '#include "core/client.h"' ''
run_case src/core/h.cpp '#include "core/client.h"' ''
run_case src/json/i.cpp '#include "json_internal.h"' ''
run_case src/core/j.cpp '#include <fmt/format.h>' ''
run_case src/core/k.cpp '// #include "level/level_module.h"' ''
exit "$failed"
