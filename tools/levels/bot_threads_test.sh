#!/bin/bash
# The bot's table played on one thread and on six: the same rows (only the timing differs).
set -euo pipefail
tool=$1 data=$2
one=$("$tool" bot "$data" --deals 40 --levels 1-40 --jobs 1 | grep -v attempts)
six=$("$tool" bot "$data" --deals 40 --levels 1-40 --jobs 6 | grep -v attempts)
[ -n "$one" ] && [ "$one" = "$six" ] || { diff <(echo "$one") <(echo "$six"); exit 1; }
