#!/usr/bin/env bash
# Fails when a feature includes another feature's header: a feature (a folder of src/features)
# includes the layers below, the kit and its own folder. Where one feature opens another's screen,
# app wires it through a provider, and app may include any feature.
# A shared folder (live, what the interview and the discussion share) is no feature: the
# features listed with it in tests/layers/shared_folders.txt, "folder feature feature…" a line,
# include it, and it includes no feature. Its list only shrinks too: a feature that no longer
# includes it fails, and so does a folder that fewer than two features share.
# The edges still allowed, one "from-feature to-feature" pair a line, are in
# tests/layers/wing_edges.txt under the root. The list only shrinks: a pair no feature file uses
# any more fails too, so that it comes off, and a pair that names a shared folder fails at once.
# A cycle between features fails even when every edge of it is on the list, and each is printed.
# An include is read as the compiler finds it, so "../lobby/lobby_screen.h" and
# <features/lobby/lobby_screen.h> are the lobby's header as much as "features/lobby/…" is.
# usage: check_wings.sh <source root>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/paths.sh"
cd "$1"
allowed=tests/layers/wing_edges.txt
[ -f "$allowed" ] || allowed=/dev/null
sharedList=tests/layers/shared_folders.txt
[ -f "$sharedList" ] || sharedList=/dev/null

mapfile -t files < <(find src/features -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) \
    2>/dev/null | sort)
[ "${#files[@]}" -gt 0 ] || files=(/dev/null)

awk -v allowedList="$allowed" -v sharedList="$sharedList" "$normalPath"'
# The words of a line of a list, its comment left out.
function words(line, out) {
    sub(/#.*$/, "", line)
    gsub(/^[ \t]+|[ \t]+$/, "", line)
    if (line == "") return 0
    return split(line, out, /[ \t]+/)
}
BEGIN {
    bad = 0
    while ((getline entry < sharedList) > 0) {
        n = words(entry, names)
        if (n == 0) continue
        shared[names[1]] = 1
        sharers[names[1]] += 0
        for (i = 2; i <= n; i++) {
            sharer[names[1] " " names[i]] = 1
            sharers[names[1]]++
        }
    }
    while ((getline entry < allowedList) > 0) {
        if (words(entry, pair) < 2) continue
        if (pair[1] in shared || pair[2] in shared) {
            printf "%s: the pair %s %s names a shared folder: list the feature with the folder in %s\n",
                   allowedList, pair[1], pair[2], sharedList
            bad = 1
            continue
        }
        listed[pair[1] " " pair[2]] = 1
    }
}
FNR == 1 {
    split(FILENAME, parts, "/")
    wing = parts[3]
    dir = FILENAME
    sub(/\/[^\/]*$/, "", dir)
}
# A quoted name beside the file first (a name with a folder up always is), then from src/.
/^[ \t]*#[ \t]*include[ \t]*[<"]/ {
    header = $0
    sub(/^[ \t]*#[ \t]*include[ \t]*/, "", header)
    quote = substr(header, 1, 1)
    header = substr(header, 2)
    sub(/[>"].*$/, "", header)
    if (quote == "\"" && header ~ /^\.\.?\//) header = normal(dir "/" header)
    else header = normal("src/" header)
    if (header !~ /^src\/features\/[^\/]+\//) next
    header = substr(header, 5)
    split(header, hparts, "/")
    target = hparts[2]
    if (target == wing) next
    if (wing in shared) {
        printf "%s:%d: the shared %s folder includes %s of the %s feature\n", FILENAME, FNR, wing,
               header, target
        bad = 1
        next
    }
    if (target in shared) {
        used[target " " wing] = 1
        if (!((target " " wing) in sharer)) {
            printf "%s:%d: the %s feature includes %s of the shared %s folder, which is not listed for it\n",
                   FILENAME, FNR, wing, header, target
            bad = 1
        }
        next
    }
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
    for (key in sharer)
        if (!(key in used)) {
            split(key, pair, " ")
            printf "%s: the %s feature no longer includes the shared %s folder: take it off its line\n",
                   sharedList, pair[2], pair[1]
            bad = 1
        }
    for (folder in sharers)
        if (sharers[folder] < 2) {
            printf "%s: the shared %s folder has fewer than two features: what one feature uses belongs in its folder\n",
                   sharedList, folder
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
