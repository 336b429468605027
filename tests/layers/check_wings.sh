#!/usr/bin/env bash
# Fails when a feature includes another feature's header: a feature (a folder of src/features)
# includes the layers below, the kit and its own folder. Where one feature opens another's screen,
# app wires it through a provider, and app may include any feature.
# The edges still allowed, one "from-feature to-feature" pair a line, are in
# tests/layers/wing_edges.txt under the root. The list only shrinks: a pair no feature file uses
# any more fails too, so that it comes off. A cycle between features fails even when every edge
# of it is on the list, and each is printed.
# usage: check_wings.sh <source root>
set -euo pipefail
cd "$1"
allowed=tests/layers/wing_edges.txt
[ -f "$allowed" ] || allowed=/dev/null

mapfile -t files < <(find src/features -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) \
    2>/dev/null | sort)
[ "${#files[@]}" -gt 0 ] || files=(/dev/null)

awk -v allowedList="$allowed" '
BEGIN {
    while ((getline entry < allowedList) > 0) {
        sub(/#.*$/, "", entry)
        n = split(entry, pair, /[ \t]+/)
        from = ""; to = ""
        for (i = 1; i <= n; i++) {
            if (pair[i] == "") continue
            if (from == "") from = pair[i]
            else if (to == "") to = pair[i]
        }
        if (to != "") listed[from " " to] = 1
    }
    bad = 0
}
FNR == 1 {
    split(FILENAME, parts, "/")
    wing = parts[3]
}
/^[ \t]*#[ \t]*include[ \t]*"features\/[^"\/]+\// {
    header = $0
    sub(/^[ \t]*#[ \t]*include[ \t]*"/, "", header)
    sub(/".*$/, "", header)
    split(header, hparts, "/")
    target = hparts[2]
    if (target == wing) next
    key = wing " " target
    if (!(key in edge)) {
        edge[key] = 1
        out[wing] = out[wing] " " target
        node[wing] = 1
        node[target] = 1
    }
    if (!(key in listed)) {
        printf "%s:%d: the %s feature includes %s of the %s feature\n", FILENAME, FNR, wing,
               header, target
        bad = 1
    }
}
# Every elementary cycle once, from its alphabetically first feature.
function walk(at, start, path,    n, next_, i, targets) {
    n = split(out[at], targets, " ")
    for (i = 1; i <= n; i++) {
        next_ = targets[i]
        if (next_ == start) {
            printf "a cycle between features: %s -> %s\n", path, start
            bad = 1
        } else if (next_ > start && !(next_ in onPath)) {
            onPath[next_] = 1
            walk(next_, start, path " -> " next_)
            delete onPath[next_]
        }
    }
}
END {
    for (key in listed)
        if (!(key in edge)) {
            split(key, pair, " ")
            printf "%s: the %s feature no longer includes the %s feature: take it off the list\n",
                   allowedList, pair[1], pair[2]
            bad = 1
        }
    for (start in node) {
        delete onPath
        onPath[start] = 1
        walk(start, start, start)
    }
    exit bad
}
' "${files[@]}"
