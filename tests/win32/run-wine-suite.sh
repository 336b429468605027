#!/usr/bin/env bash
# Cross-compiles the Qt-free Win32 layer with mingw-w64 and runs its tests under Wine, headless.
# Usage: tests/win32/run-wine-suite.sh [build-dir]   (default: build/win32)
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$ROOT/build/win32}
JOBS=${JOBS:-$(nproc)}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

echo "== Win32 layer under Wine"
cmake -S "$ROOT/src/platform/win32" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DZP_WERROR=$werror >/dev/null ||
    exit 1
cmake --build "$BUILD" -j "$JOBS" || exit 1

# A private prefix so nothing of the user's Wine is touched, removed at the end.
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/zp-wine.XXXXXX")
export WINEPREFIX
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them and their installers would ask.
export WINEDLLOVERRIDES="mscoree=d;mshtml=d"
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

wineboot --init >/dev/null 2>&1 </dev/null
# Windows are created on the null display driver; a crash must not wait on a dialog.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 </dev/null
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1 </dev/null
wineserver -w
# One persistent server with its system processes, off CTest's pipes: otherwise CTest waits on
# every test while Wine's background processes still hold its output.
wineserver -p >/dev/null 2>&1 </dev/null
wine wineboot >/dev/null 2>&1 </dev/null

rc=0
# A test that fails is run once more: on a loaded machine a Wine process has been seen to end at
# once, before the test started, with nothing printed. A real failure fails twice.
(cd "$BUILD" && ctest ${ZP_WINE_CTEST_ARGS:-} --output-on-failure -j "$JOBS" --timeout 120 \
    --repeat until-pass:2) || rc=$?
exit $rc
