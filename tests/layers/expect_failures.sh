#!/usr/bin/env bash
# Runs a check over its folder of bad examples: it must fail, naming exactly the expected lines.
# usage: expect_failures.sh <check> <folder> <file of the expected lines> [<check's own arguments>]
# (the check is given its own arguments, then the folder)
set -uo pipefail
check=$1
folder=$2
expected=$3
shift 3
output=$("$check" "$@" "$folder")
rc=$?
if [ "$rc" -eq 0 ]; then
    echo "the check passed over its bad examples in $folder" >&2
    exit 1
fi
if ! diff <(sort "$expected") <(printf '%s\n' "$output" | sort); then
    echo "the check did not name what $expected lists (< expected, > found)" >&2
    exit 1
fi
