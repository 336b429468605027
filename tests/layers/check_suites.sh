#!/usr/bin/env bash
# Fails when a suite under the folder given does not fail on a Qt warning or is not named after its
# file, or when a file there waits a fixed time.
#
# A suite is a file with QTEST_MAIN (or its GUI-less and app-less forms) or QTest::qExec. Its
# init() calls QTest::failOnWarning; or it has no init() of its own and a header of the folder it
# includes in quotes has one that does (a base test class). The class QTEST_MAIN runs is named after
# its file (test_shop_records.cpp runs TestShopRecords): a failure prints that name, which must lead
# to the file.
#
# A fixed wait is a call of qWait, qSleep, sleep, usleep, msleep, sleep_for or sleep_until, or a
# timer that quits an event loop: a test that waits a time passes or fails with the machine's
# speed. A line that has to (a fake program that is slow on purpose) says so with a comment that
# starts "not a wait:".
#
# An absence checked by a spy's wait, "QVERIFY(!spy.wait(300))" and its QCOMPARE, "== false" and
# stored forms, is a fixed wait too: it passes on a slow machine whether or not the signal was
# coming. runUntilIdle() (or the fake clock), then the spy's count. A negated wait that an if
# handles waits for what must come.
# usage: check_suites.sh <folder of the suites>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/paths.sh"
cd "$1"

# The check's own bad examples are not suites of the project.
find . -path ./layers/fixtures -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print |
    sed 's|^\./||' | sort | xargs -r awk "$normalPath"'
BEGIN {
    # The wait of a spy or of any waiter: "spy.wait(", "m_rig->events.wait(".
    spyWait = "[A-Za-z_][A-Za-z0-9_]*((\\.|->)[A-Za-z_][A-Za-z0-9_]*)*(\\.|->)wait[ \t]*\\("
}
# test_shop_records.cpp: TestShopRecords.
function className(path,    n, i, words, out) {
    sub(/^.*\//, "", path)
    sub(/\.[^.]*$/, "", path)
    n = split(path, words, "_")
    out = ""
    for (i = 1; i <= n; i++) out = out toupper(substr(words[i], 1, 1)) substr(words[i], 2)
    return out
}
function dirOf(path) {
    if (path !~ /\//) return ""
    sub(/\/[^\/]*$/, "", path)
    return path "/"
}
FNR == 1 {
    files[FILENAME] = 1
    depth = 0
    inInit = 0
}
{
    raw = $0
    exempt = raw ~ /\/\/[ \t]*not a wait:/
    # Comments name calls without making them.
    code = raw
    sub(/^[ \t]*\/\/.*$/, "", code)
    sub(/[ \t]\/\/.*$/, "", code)
}
code ~ /QTEST_(GUILESS_|APPLESS_)?MAIN[ \t]*\(|QTest::qExec[ \t]*\(/ { suite[FILENAME] = FNR }
code ~ /QTEST_(GUILESS_|APPLESS_)?MAIN[ \t]*\(/ {
    runs = code
    sub(/^.*MAIN[ \t]*\([ \t]*/, "", runs)
    sub(/[ \t]*\).*$/, "", runs)
    if (runs != className(FILENAME)) {
        printf "%s:%d: the suite runs %s: name its class %s, after the file\n", \
            FILENAME, FNR, runs, className(FILENAME)
        bad = 1
    }
}
code ~ /^[ \t]*#[ \t]*include[ \t]*"/ {
    header = code
    sub(/^[ \t]*#[ \t]*include[ \t]*"/, "", header)
    sub(/".*$/, "", header)
    includes[FILENAME] = includes[FILENAME] " " normal(dirOf(FILENAME) header) " " \
        normal("support/" header)
}
# The definition of init(), not a call or a declaration: from its line to its closing brace.
!inInit && code ~ /(^|[ \t:])init[ \t]*\([ \t]*\)/ && code !~ /;[ \t]*$/ && \
    code !~ /(=|return|\.|->)[ \t]*init[ \t]*\(/ {
    ownInit[FILENAME] = 1
    inInit = 1
    depth = 0
    opened = 0
}
inInit {
    if (code ~ /QTest::failOnWarning[ \t]*\(/) warns[FILENAME] = 1
    line = code
    opens = gsub(/\{/, "{", line)
    closes = gsub(/\}/, "}", line)
    depth += opens - closes
    if (opens > 0) opened = 1
    if (opened && depth <= 0) inInit = 0
}
!exempt && code ~ /(^|[^A-Za-z0-9_])(qWait|qSleep|sleep|usleep|msleep|sleep_for|sleep_until)[ \t]*\(/ {
    printf "%s:%d: a fixed wait: wait for a condition, drive the fake clock or runUntilIdle()\n", \
        FILENAME, FNR
    bad = 1
}
!exempt && (code ~ ("(QVERIFY2?[ \t]*\\(|[^=!<>]=)[ \t]*![ \t]*\\(?[ \t]*" spyWait) || \
             code ~ ("QCOMPARE[ \t]*\\([ \t]*" spyWait ".*,[ \t]*false[ \t]*\\)") || \
             code ~ ("QCOMPARE[ \t]*\\([ \t]*false[ \t]*,[ \t]*" spyWait) || \
             code ~ ("(\\.|->)wait[ \t]*\\([^()]*\\)[ \t]*==[ \t]*false|false[ \t]*==[ \t]*" spyWait)) {
    printf "%s:%d: an absence checked by waiting: runUntilIdle() or the fake clock, then the count\n", \
        FILENAME, FNR
    bad = 1
}
!exempt && code ~ /singleShot[ \t]*\(.*QEventLoop::quit/ {
    printf "%s:%d: a timer used as a wait: wait for a condition instead\n", FILENAME, FNR
    bad = 1
}
END {
    for (file in suite) {
        if (file in warns) continue
        ok = 0
        if (!(file in ownInit)) {
            n = split(includes[file], heads, " ")
            for (i = 1; i <= n; i++)
                if (heads[i] in files && heads[i] in warns) ok = 1
        }
        if (!ok) {
            printf "%s:%d: the suite does not fail on a Qt warning: QTest::failOnWarning in init()\n", \
                file, suite[file]
            bad = 1
        }
    }
    exit bad
}
'
