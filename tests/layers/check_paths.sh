#!/usr/bin/env bash
# Fails where a path reaches a file call as narrow characters: Windows reads those in the ANSI code
# page, not UTF-8, so a folder in Devanagari (a profile, a Nepali set's title) is not found.
# - a std::filesystem call or path made from a Qt string's narrow form (toStdString, toUtf8,
#   toLocal8Bit, toLatin1, QFile::encodeName) in one statement: toStdU16String keeps it wide;
# - fopen or freopen, and std::rename: QFile, or the Win32 layer's wide calls;
# - a std::ifstream, ofstream or fstream opened with a narrow path (one of those forms, a
#   std::string or a c_str()/constData()), at its declaration or in a later open(): QFile.
# Files that end in "_linux.cpp" build only where narrow paths are UTF-8, and are not read.
# usage: check_paths.sh <source root>
set -euo pipefail
cd "$1"

mapfile -t files < <(find src -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) \
    ! -name '*_linux.cpp' | sort)
[ "${#files[@]}" -gt 0 ] || exit 0

awk '
# Comments and string literals name calls without making them.
function code(line) {
    gsub(/\\./, "", line)
    gsub(/"[^"]*"/, "\"\"", line)
    sub(/\/\/.*$/, "", line)
    return line
}
function narrowQt(text) {
    return text ~ /(toStdString|toUtf8|toLocal8Bit|toLatin1|encodeName)[ \t]*\(/
}
function narrowPath(text) {
    return narrowQt(text) || text ~ /std::string|(c_str|constData)[ \t]*\(/
}
function report(at, message) {
    printf "%s:%d: %s\n", FILENAME, at, message
    bad = 1
}
function check(text, at,    name) {
    if (text ~ /(std::filesystem::|[^A-Za-z0-9_:]fs::)/ && narrowQt(text))
        report(at, "a Qt string made narrow for std::filesystem: build the path from toStdU16String")
    if (text ~ /(^|[^A-Za-z0-9_])(fopen|freopen)[ \t]*\(/)
        report(at, "a narrow C file call: QFile, or the Win32 layer'"'"'s wide calls")
    if (text ~ /std::rename[ \t]*\(/)
        report(at, "a narrow C file call: QFile, or the Win32 layer'"'"'s wide calls")
    if (match(text, /std::(basic_)?(i|o)?fstream(<[^>]*>)?[ \t]+[A-Za-z_][A-Za-z0-9_]*/)) {
        name = substr(text, RSTART, RLENGTH)
        sub(/^.*[ \t]/, "", name)
        stream[name] = 1
        if (narrowPath(substr(text, RSTART + RLENGTH)))
            report(at, "a file stream opened with a narrow path: QFile")
    } else if (text ~ /std::(basic_)?(i|o)?fstream(<[^>]*>)?[ \t]*[({]/ && narrowPath(text)) {
        report(at, "a file stream opened with a narrow path: QFile")
    }
    for (name in stream) {
        if (match(text, "(^|[^A-Za-z0-9_])" name "[ \t]*(\\.|->)[ \t]*open[ \t]*\\(") &&
            narrowPath(substr(text, RSTART + RLENGTH)))
            report(at, "a file stream opened with a narrow path: QFile")
    }
}
BEGIN { bad = 0 }
FNR == 1 {
    delete stream
    statement = ""
}
{ line = code($0) }
line ~ /^[ \t]*#/ { next }
{
    if (statement == "") start = FNR
    statement = statement " " line
    # A statement is read whole, however many lines it takes.
    if (line ~ /[;{}]/) {
        check(statement, start)
        statement = ""
    }
}
END { exit bad }
' "${files[@]}"
