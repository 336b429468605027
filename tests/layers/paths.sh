# Sourced by the checks that read includes as the compiler finds them: an awk function that gives
# a path without "." and "x/..", so that "src/data/../ui/a.h" is "src/ui/a.h".
# shellcheck disable=SC2034
normalPath='
function normal(path,    n, i, parts, kept, out) {
    n = split(path, parts, "/")
    kept = 0
    for (i = 1; i <= n; i++) {
        if (parts[i] == "." || parts[i] == "") continue
        if (parts[i] == ".." && kept > 0 && stack[kept] != "..") { kept--; continue }
        stack[++kept] = parts[i]
    }
    out = ""
    for (i = 1; i <= kept; i++) out = out (i > 1 ? "/" : "") stack[i]
    return out
}'
