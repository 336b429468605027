#include "win32_test.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

namespace zp::wintest {
namespace {

struct Entry {
    const char *name;
    TestFn fn;
};

std::vector<Entry> &registry()
{
    static std::vector<Entry> entries;
    return entries;
}

int g_failures = 0;

// Wine reports a crashed process with a random exit code (often 0), so a crash must end the process
// itself with a code no runner can read as success: the low byte is what a Unix parent sees.
constexpr UINT kCrashExitCode = 0xC5;

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS *info)
{
    const auto *record = info ? info->ExceptionRecord : nullptr;
    std::fprintf(stderr, "CRASH: unhandled exception 0x%08lX at %p\n",
                 record ? record->ExceptionCode : 0UL, record ? record->ExceptionAddress : nullptr);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), kCrashExitCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

Registrar::Registrar(const char *name, TestFn fn)
{
    registry().push_back({name, fn});
}

void fail(const char *file, int line, const std::string &what)
{
    ++g_failures;
    std::fprintf(stdout, "  FAIL %s:%d: %s\n", file, line, what.c_str());
    std::fflush(stdout);
}

} // namespace zp::wintest

// Runs every registered test, or only those whose names are given on the command line.
int main(int argc, char **argv)
{
    using namespace zp::wintest;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(&onUnhandledException);

    int ran = 0;
    int failedTests = 0;
    for (const Entry &entry : registry()) {
        if (argc > 1) {
            bool wanted = false;
            for (int i = 1; i < argc; ++i)
                wanted = wanted || std::strcmp(argv[i], entry.name) == 0;
            if (!wanted)
                continue;
        }
        ++ran;
        const int before = g_failures;
        try {
            entry.fn();
        } catch (const RequireFailed &) {
        } catch (const std::exception &e) {
            fail(entry.name, 0, std::string("exception: ") + e.what());
        } catch (...) {
            fail(entry.name, 0, "unknown exception");
        }
        const bool ok = g_failures == before;
        failedTests += ok ? 0 : 1;
        std::fprintf(stdout, "%s %s\n", ok ? "PASS" : "FAIL", entry.name);
        std::fflush(stdout);
    }
    std::fprintf(stdout, "%d tests, %d failed\n", ran, failedTests);
    if (ran == 0) {
        std::fprintf(stdout, "no test matched\n");
        return 1;
    }
    return failedTests == 0 ? 0 : 1;
}
