#!/usr/bin/env bash
# Fails when src/ does by hand what the kit does once:
# - a coroutine started and dropped outside core/async: "(void)", "static_cast<void>" or
#   "std::ignore =" before a call of a function that returns a QCoro::Task or before a task
#   variable, a [[maybe_unused]] task, or Q_UNUSED of a task variable. Such a start loses its
#   failure; startDetached logs it.
# - in features and in the screen parts of src/ui, which build on the kit's widgets as the
#   features do, a widget taken out of a layout and deleted by hand (removeWidget, then its
#   deleteLater a few lines on), or hidden and deleted with no removeWidget at all:
#   removeFromLayout and replaceInLayout do it.
# - there too, any setStyleSheet: the kit's widgets and the theme draw every look.
# - there too, a button or a mouse handler of its own: a QPushButton, QToolButton,
#   QAbstractButton, QRadioButton, QCheckBox or QCommandLinkButton made or derived from, a mouse
#   press, release, move or double-click handler, or a press, release or double-click taken
#   from an event() or an event filter. Taps go through the kit's TapButton (and what derives
#   from it), a window moved by a press through its MoveHandle.
# - there too, a label maker of its own: a free function that returns a PlainLabel or a QLabel.
#   The kit's styledText, changingText, centredText and selectableText make the labels; a feature
#   sets the rest on them.
# - every function of src/ and tests/support whose result is a task, member, free, static,
#   virtual or a template, and whether the type is written QCoro::Task or an alias of it, says
#   [[nodiscard]]: a call whose task is dropped then fails to build instead of losing its failure.
#   A definition of what was declared before (a name with "::") need not repeat it.
# A coroutine is known by name: every function declared in src/ with a QCoro::Task result.
# usage: check_kit.sh <source root>
set -euo pipefail
cd "$1"

mapfile -t files < <(find src -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) | sort)
[ "${#files[@]}" -gt 0 ] || exit 0
bad=0

# Comments and string literals name calls without making them.
strip='
function code(line) {
    gsub(/\\./, "", line)
    gsub(/"[^"]*"/, "\"\"", line)
    sub(/\/\/.*$/, "", line)
    return line
}'
# Where the bracket that opens at `at` closes, "(" with ")" or "<" with ">"; 0 when it does not.
brackets='
function closer(text, at, open, shut,    depth, i, c) {
    depth = 0
    for (i = at; i <= length(text); i++) {
        c = substr(text, i, 1)
        if (c == open) depth++
        else if (c == shut && --depth == 0) return i
    }
    return 0
}'

# What the nodiscard rule reads, and the names the tree gives the task type: "using Job =
# QCoro::Task<int>;" and its typedef form.
mapfile -t taskFiles < <(find src tests/support -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) \
    2>/dev/null | sort)
[ "${#taskFiles[@]}" -gt 0 ] || taskFiles=(/dev/null)
aliases=$(sed -nE -e 's/^.*using[[:space:]]+([A-Za-z_][A-Za-z0-9_]*)[[:space:]]*=[[:space:]]*(typename[[:space:]]+)?(::)?(QCoro::)?Task[[:space:]]*<.*$/\1/p' \
                  -e 's/^.*typedef[[:space:]]+(::)?(QCoro::)?Task[[:space:]]*<.*>[[:space:]]*([A-Za-z_][A-Za-z0-9_]*)[[:space:]]*;.*$/\3/p' \
                  "${taskFiles[@]}" | sort -u | tr '\n' ' ')
coroutines=$(awk -v aliases="$aliases" "$strip"'
BEGIN {
    aliasNames = aliases
    gsub(/^ +| +$/, "", aliasNames)
    gsub(/ +/, "|", aliasNames)
}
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
# A function whose result is written with an alias of the task type.
aliases != "" && match(line, "(^|[^A-Za-z0-9_])(" aliasNames ")(<[^;{()]*>)?[ \t]+[A-Za-z_][A-Za-z0-9_:]*[ \t]*\\(") {
    name = substr(line, RSTART, RLENGTH)
    sub(/[ \t]*\($/, "", name)
    sub(/^.*[ \t]/, "", name)
    sub(/.*::/, "", name)
    print name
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

awk -v coroutines="$coroutines" "$strip$brackets"'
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
# What a cast to void (or std::ignore) is given, up to its ";": an awaited result dropped is no
# start, parentheses around the operand change nothing.
function dropped(text, at) {
    sub(/;.*$/, "", text)
    sub(/^[ \t]+/, "", text)
    sub(/[ \t]+$/, "", text)
    if (text ~ /^co_await([^A-Za-z0-9_]|$)/) return
    if (substr(text, 1, 1) == "(" && closer(text, 1, "(", ")") == length(text)) {
        dropped(substr(text, 2, length(text) - 2), at)
        return
    }
    if (text in taskVar) report(at, "a task kept unused outside the kit: startDetached")
    else if (startsTask(text)) report(at, "a task started outside the kit: startDetached")
}
BEGIN {
    drop = "\\(void\\)|static_cast[ \t]*<[ \t]*void[ \t]*>|std::ignore[ \t]*="
    n = split(coroutines, names, " ")
    for (i = 1; i <= n; i++) coroutine[names[i]] = 1
    bad = 0
}
FNR == 1 {
    kitAsync = FILENAME ~ /^src\/core\/async\./
    above = FILENAME ~ /^src\/(features|ui)\//
    delete removed
    delete hidden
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
        dropped(statement, start)
        statement = ""
    }
}
!kitAsync && match(line, "(" drop ")[ \t]*[A-Za-z_:(]") {
    rest = substr(line, RSTART)
    sub("^(" drop ")", "", rest)
    if (rest ~ /;/) {
        dropped(rest, FNR)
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
# Hidden, then deleted: still in its layout until the delete runs.
above && match(line, /[A-Za-z_][A-Za-z0-9_]*((\.|->)[A-Za-z_][A-Za-z0-9_]*)*->(hide[ \t]*\([ \t]*\)|setVisible[ \t]*\([ \t]*false[ \t]*\)|setHidden[ \t]*\([ \t]*true[ \t]*\))/) {
    name = substr(line, RSTART, RLENGTH)
    sub(/->(hide|setVisible|setHidden)[^>]*$/, "", name)
    hidden[name] = FNR
}
above {
    for (name in removed) {
        if (FNR - removed[name] > 4) { delete removed[name]; continue }
        if (index(line, name "->deleteLater(") > 0) {
            report(removed[name], "a widget swap by hand: removeFromLayout or replaceInLayout")
            delete removed[name]
            delete hidden[name]
        }
    }
    for (name in hidden) {
        if (FNR - hidden[name] > 4) { delete hidden[name]; continue }
        if (index(line, name "->deleteLater(") > 0) {
            report(hidden[name], "a widget swap by hand: removeFromLayout or replaceInLayout")
            delete hidden[name]
        }
    }
}
above && line ~ /setStyleSheet[ \t]*\(/ {
    report(FNR, "a style sheet outside kit/widgets: draw it with a kit widget")
}
above && (line ~ /(public|protected|private)[ \t]+Q(PushButton|ToolButton|AbstractButton|RadioButton|CheckBox|CommandLinkButton)([^A-Za-z0-9_]|$)/ || \
            line ~ /(new[ \t]+|make_unique[ \t]*<[ \t]*)Q(PushButton|ToolButton|RadioButton|CheckBox|CommandLinkButton)[ \t]*[({>]/) {
    report(FNR, "a button outside the kit: derive from TapButton")
}
# A declaration or a definition, not a call of the base class handler.
above && line ~ /void[ \t]+([A-Za-z_][A-Za-z0-9_]*::)?mouse(Press|Release|Move|DoubleClick)Event[ \t]*\(/ {
    report(FNR, "a mouse handler outside the kit: TapButton takes taps, MoveHandle moves a window")
}
# A tap read from the events a widget or its filter is given.
above && line ~ /QEvent::(MouseButtonPress|MouseButtonRelease|MouseButtonDblClick)([^A-Za-z0-9_]|$)|_cast[ \t]*<[ \t]*(const[ \t]+)?QMouseEvent[ \t]*\*/ {
    report(FNR, "a tap taken by hand outside the kit: TapButton takes taps, MoveHandle moves a window")
}
above && line ~ /^((static|inline|\[\[nodiscard\]\])[ \t]+)*(zp::)?(PlainLabel|QLabel)[ \t]*\*[ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*\(/ {
    report(FNR, "a label maker in a feature: styledText, changingText or centredText")
}
function report(at, message) {
    printf "%s:%d: %s\n", FILENAME, at, message
    bad = 1
}
END {
    exit bad
}
' "${files[@]}" || bad=1

# Every function that returns a task is [[nodiscard]]. The declarations are read whole, over
# lines, at namespace and class scope only: in a body, "QCoro::Task<T> name(...)" makes a variable.
awk -v aliases="$aliases" "$brackets"'
# The code of a line, comments and the insides of literals left out. Block comments and raw
# strings run on over lines: inBlock and rawEnd keep where a line left off.
function code(line,    out, tok, q, c) {
    while (match(line, /[0-9]\047[0-9]/))
        line = substr(line, 1, RSTART) substr(line, RSTART + 2)
    out = ""
    while (line != "") {
        if (rawEnd != "") {
            if (!index(line, rawEnd)) return out
            line = substr(line, index(line, rawEnd) + length(rawEnd))
            out = out "\"\""
            rawEnd = ""
            continue
        }
        if (inBlock) {
            if (!index(line, "*/")) return out
            line = substr(line, index(line, "*/") + 2)
            out = out " "
            inBlock = 0
            continue
        }
        if (!match(line, /R"[^ ()\\"]*\(|"|\047|\/\/|\/\*/)) return out line
        out = out substr(line, 1, RSTART - 1)
        tok = substr(line, RSTART, RLENGTH)
        line = substr(line, RSTART + RLENGTH)
        if (tok == "//") return out
        if (tok == "/*") { inBlock = 1; continue }
        if (tok ~ /^R/) { rawEnd = ")" substr(tok, 3, length(tok) - 3) "\""; continue }
        q = tok
        while (line != "") {
            if (!match(line, q == "\"" ? "[\"\\\\]" : "[\047\\\\]")) { line = ""; break }
            c = substr(line, RSTART, 1)
            line = substr(line, RSTART + (c == "\\" ? 2 : 1))
            if (c != "\\") break
        }
        out = out q q
    }
    return out
}
# Whether the text before a brace opens a namespace or a class, where declarations are.
function opensScope(text) {
    while (gsub(/<[^<>]*>/, "", text)) {}
    return text ~ /(^|[^A-Za-z0-9_])(namespace|class|struct|union|extern)([^A-Za-z0-9_]|$)/ &&
           text !~ /(^|[^A-Za-z0-9_])enum([^A-Za-z0-9_]|$)/
}
function lineAt(text, at,    before) {
    before = substr(text, 1, at - 1)
    return headLine + gsub(/\n/, "", before)
}
function kept(before) {
    return before ~ /\[\[[^\]]*nodiscard/
}
# A declaration (up to its ";" or "{") at namespace or class scope: a function whose result is a
# task says [[nodiscard]] before it. A name with "::" defines what was declared before.
function check(text,    rest, start, end_, after, before, name) {
    rest = text
    start = 0
    while (match(rest, taskType)) {
        at = start + RSTART + (substr(rest, RSTART, 1) ~ /[A-Za-z_]/ ? 0 : 1)
        match(substr(text, at), /^[A-Za-z_][A-Za-z0-9_:]*/)
        end_ = at + RLENGTH - 1
        if (substr(text, end_ + 1) ~ /^[ \t\n]*</) {
            end_ = closer(text, end_ + index(substr(text, end_ + 1), "<"), "<", ">")
            if (end_ == 0) return
        }
        after = substr(text, end_ + 1)
        before = substr(text, 1, at - 1)
        if (match(after, /^[ \t\n]*[A-Za-z_~][A-Za-z0-9_:~]*[ \t\n]*\(/)) {
            name = substr(after, RSTART, RLENGTH)
            if (name !~ /::/ && name !~ /^[ \t\n]*operator/ && !kept(before))
                report(lineAt(text, at), "a task that can be dropped unseen: [[nodiscard]] before it")
        } else if (before ~ /->[ \t\n]*$/ && match(before, /auto[ \t\n]+[A-Za-z_][A-Za-z0-9_:]*[ \t\n]*\(/)) {
            name = substr(before, RSTART, RLENGTH)
            if (name !~ /::/ && !kept(substr(before, 1, RSTART - 1)))
                report(lineAt(text, RSTART), "a task that can be dropped unseen: [[nodiscard]] before it")
        }
        start = end_
        rest = substr(text, start + 1)
    }
}
function report(at, message) {
    printf "%s:%d: %s\n", FILENAME, at, message
    bad = 1
}
BEGIN {
    taskType = "(QCoro::)?Task[ \t\n]*<"
    n = split(aliases, names, " ")
    for (i = 1; i <= n; i++)
        taskType = taskType "|([A-Za-z_][A-Za-z0-9_]*::)*" names[i] "([^A-Za-z0-9_]|$)"
    taskType = "(^|[^A-Za-z0-9_:])(" taskType ")"
    bad = 0
}
FNR == 1 {
    depth = 0
    scope[0] = 1
    head = ""
    headLine = 1
    inBlock = 0
    rawEnd = ""
    continued = 0
}
{
    raw = $0
    if (continued) { continued = raw ~ /\\$/; head = head "\n"; next }
    line = code(raw)
    if (line ~ /^[ \t]*#/) { continued = raw ~ /\\$/; head = head "\n"; next }
    while (match(line, /[;{}]/)) {
        c = substr(line, RSTART, 1)
        head = head substr(line, 1, RSTART - 1)
        line = substr(line, RSTART + 1)
        if (c != "}" && scope[depth]) check(head)
        if (c == "{") scope[++depth] = opensScope(head)
        else if (c == "}" && depth > 0) depth--
        head = ""
        headLine = FNR
    }
    head = head line "\n"
}
END { exit bad }
' "${taskFiles[@]}" || bad=1
exit "$bad"
