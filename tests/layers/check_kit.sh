#!/usr/bin/env bash
# Fails when src/ does by hand what the kit does once:
# - a coroutine started and dropped outside core/async: "(void)" before a call of a function
#   that returns a QCoro::Task, a [[maybe_unused]] task, or Q_UNUSED of a task variable. Such a
#   start loses its failure; startDetached logs it.
# - in features and in the screen parts of src/ui, which build on the kit's widgets as the
#   features do, a widget taken out of a layout and deleted by hand (removeWidget, then its
#   deleteLater a few lines on): removeFromLayout and replaceInLayout do it.
# - there too, any setStyleSheet: the kit's widgets and the theme draw every look.
# - there too, a button or a mouse handler of its own: a QPushButton, QToolButton or
#   QAbstractButton made or derived from, or a mouse press, release, move or double-click handler.
#   Taps go through the kit's TapButton (and what derives from it), a window moved by a press
#   through its MoveHandle.
# - there too, a label maker of its own: a free function that returns a PlainLabel. The kit's
#   styledText, changingText and centredText make the labels; a feature sets the rest on them.
# A coroutine is known by name: every function declared in src/ with a QCoro::Task result.
# usage: check_kit.sh <source root>
set -euo pipefail
cd "$1"

mapfile -t files < <(find src -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) | sort)
[ "${#files[@]}" -gt 0 ] || exit 0

# Comments and string literals name calls without making them.
strip='
function code(line) {
    gsub(/\\./, "", line)
    gsub(/"[^"]*"/, "\"\"", line)
    sub(/\/\/.*$/, "", line)
    return line
}'

coroutines=$(awk "$strip"'
{ line = code($0) }
pending {
    if (match(line, /^[ \t]*[A-Za-z_][A-Za-z0-9_:~]*[ \t]*\(/)) {
        name = substr(line, RSTART, RLENGTH)
        sub(/[ \t]*\($/, "", name)
        sub(/^[ \t]*/, "", name)
        sub(/.*::/, "", name)
        print name
    }
    pending = 0
}
line ~ /QCoro::Task</ {
    rest = line
    sub(/^.*QCoro::Task<[^;{()]*>[ \t]*/, "", rest)
    if (rest ~ /^$/) { pending = 1; next }
    if (match(rest, /^[A-Za-z_][A-Za-z0-9_:]*[ \t]*\(/)) {
        name = substr(rest, RSTART, RLENGTH)
        sub(/[ \t]*\($/, "", name)
        sub(/.*::/, "", name)
        print name
    }
}
' "${files[@]}" | sort -u | tr '\n' ' ')

awk -v coroutines="$coroutines" "$strip"'
# The function a statement calls last: "c.read(x).logout()" calls logout.
function lastCall(text,    prev) {
    prev = ""
    while (prev != text) {
        prev = text
        gsub(/\([^()]*\)/, "@", text)
    }
    if (!match(text, /[A-Za-z_][A-Za-z0-9_]*[ \t]*@[ \t]*;?[ \t]*$/)) return ""
    text = substr(text, RSTART, RLENGTH)
    sub(/[ \t]*@.*$/, "", text)
    return text
}
function startsTask(text,    name) {
    name = lastCall(text)
    return name != "" && (name in coroutine)
}
BEGIN {
    n = split(coroutines, names, " ")
    for (i = 1; i <= n; i++) coroutine[names[i]] = 1
    bad = 0
}
FNR == 1 {
    kitAsync = FILENAME ~ /^src\/core\/async\./
    above = FILENAME ~ /^src\/(features|ui)\//
    delete removed
    delete taskVar
    statement = ""
}
{
    line = code($0)
}
# A statement that goes on over lines is read whole from the line of its "(void)".
statement != "" {
    statement = statement " " line
    if (line ~ /;/) {
        if (startsTask(statement)) report(start, "a task started outside the kit: startDetached")
        statement = ""
    }
}
# An awaited result dropped is no start.
!kitAsync && match(line, /\(void\)[ \t]*[A-Za-z_:]/) && \
    substr(line, RSTART + 6) !~ /^[ \t]*co_await[^A-Za-z0-9_]/ {
    rest = substr(line, RSTART + 6)
    if (rest ~ /;/) {
        sub(/;.*$/, ";", rest)
        if (startsTask(rest)) report(FNR, "a task started outside the kit: startDetached")
    } else {
        statement = rest
        start = FNR
    }
}
!kitAsync && line ~ /\[\[maybe_unused\]\]/ {
    if (line ~ /QCoro::Task</ || (line ~ /=/ && startsTask(substr(line, index(line, "=") + 1))))
        report(FNR, "a task kept unused outside the kit: startDetached")
}
!kitAsync && match(line, /QCoro::Task<[^;{()]*>[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*(=|;|\{)/) {
    name = substr(line, RSTART, RLENGTH)
    sub(/^QCoro::Task<[^;{()]*>[ \t]+/, "", name)
    sub(/[ \t]*[=;{]$/, "", name)
    taskVar[name] = 1
}
!kitAsync && match(line, /auto[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*=/) {
    name = substr(line, RSTART + 4, RLENGTH - 5)
    gsub(/[ \t]/, "", name)
    if (startsTask(substr(line, RSTART + RLENGTH))) taskVar[name] = 1
}
!kitAsync && match(line, /Q_UNUSED[ \t]*\([ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*\)/) {
    name = substr(line, RSTART, RLENGTH)
    sub(/^Q_UNUSED[ \t]*\([ \t]*/, "", name)
    sub(/[ \t]*\)$/, "", name)
    if (name in taskVar) report(FNR, "a task kept unused outside the kit: startDetached")
}
above && match(line, /removeWidget[ \t]*\([ \t]*[A-Za-z_][A-Za-z0-9_.>-]*[ \t]*\)/) {
    name = substr(line, RSTART, RLENGTH)
    sub(/^removeWidget[ \t]*\([ \t]*/, "", name)
    sub(/[ \t]*\)$/, "", name)
    removed[name] = FNR
}
above {
    for (name in removed) {
        if (FNR - removed[name] > 4) { delete removed[name]; continue }
        if (index(line, name "->deleteLater(") > 0) {
            report(removed[name], "a widget swap by hand: removeFromLayout or replaceInLayout")
            delete removed[name]
        }
    }
}
above && line ~ /setStyleSheet[ \t]*\(/ {
    report(FNR, "a style sheet outside kit/widgets: draw it with a kit widget")
}
above && (line ~ /(public|protected|private)[ \t]+Q(PushButton|ToolButton|AbstractButton)([^A-Za-z0-9_]|$)/ || \
            line ~ /new[ \t]+Q(PushButton|ToolButton)[ \t]*[({]/) {
    report(FNR, "a button outside the kit: derive from TapButton")
}
# A declaration or a definition, not a call of the base class handler.
above && line ~ /void[ \t]+([A-Za-z_][A-Za-z0-9_]*::)?mouse(Press|Release|Move|DoubleClick)Event[ \t]*\(/ {
    report(FNR, "a mouse handler outside the kit: TapButton takes taps, MoveHandle moves a window")
}
above && line ~ /^(static[ \t]+)?(\[\[nodiscard\]\][ \t]+)?(zp::)?PlainLabel[ \t]*\*[ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*\(/ {
    report(FNR, "a label maker in a feature: styledText, changingText or centredText")
}
function report(at, message) {
    printf "%s:%d: %s\n", FILENAME, at, message
    bad = 1
}
END {
    exit bad
}
' "${files[@]}"
