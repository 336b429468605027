// The clipboard operations of WinNative and the guard's counting rules, on Wine's clipboard.

#include "platform/win32/win_clipboard_guard.h"
#include "platform/win32/win_native.h"
#include "win32_test.h"

#include <windows.h>

#include <cstring>
#include <deque>
#include <thread>

using zp::win32::WinClipboardGuard;
using zp::win32::WinNative;

namespace {

bool copyText(const wchar_t *text)
{
    if (!OpenClipboard(nullptr))
        return false;
    EmptyClipboard();
    const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(mem), text, bytes);
    GlobalUnlock(mem);
    const bool ok = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
    if (!ok)
        GlobalFree(mem);
    CloseClipboard();
    return ok;
}

// Holds the clipboard open for a window of another thread, as another program would, until
// released. Opening it for no window would not lock others out.
class ClipboardHolder {
public:
    ClipboardHolder()
        : m_opened(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          m_release(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        m_thread = std::thread([this] {
            HWND owner = CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                         nullptr, nullptr, nullptr);
            m_holding = owner && OpenClipboard(owner) != 0;
            SetEvent(m_opened);
            WaitForSingleObject(m_release, INFINITE);
            if (m_holding)
                m_closedByHolder = CloseClipboard() != 0;
            if (owner)
                DestroyWindow(owner);
        });
        WaitForSingleObject(m_opened, INFINITE);
    }
    ~ClipboardHolder()
    {
        release();
        CloseHandle(m_opened);
        CloseHandle(m_release);
    }
    void release()
    {
        if (!m_thread.joinable())
            return;
        SetEvent(m_release);
        m_thread.join();
    }
    [[nodiscard]] bool holding() const { return m_holding; }
    [[nodiscard]] bool closedByHolder() const { return m_closedByHolder; }

private:
    HANDLE m_opened;
    HANDLE m_release;
    std::thread m_thread;
    bool m_holding = false;
    bool m_closedByHolder = false;
};

// A scripted clipboard: each empty() answers the next scripted result (true once they run out),
// and the sequence number moves on each successful empty() or copy().
struct FakeClipboard {
    std::deque<bool> emptyResults;
    std::uint32_t sequence = 100;
    int emptyCalls = 0;

    void copy() { ++sequence; }
    WinClipboardGuard::Clipboard access()
    {
        return {[this] {
                    ++emptyCalls;
                    bool ok = true;
                    if (!emptyResults.empty()) {
                        ok = emptyResults.front();
                        emptyResults.pop_front();
                    }
                    if (ok)
                        ++sequence;
                    return ok;
                },
                [this] { return sequence; }};
    }
};

} // namespace

ZP_TEST(emptyClipboardEmptiesAndMovesTheSequence)
{
    ZP_REQUIRE(copyText(L"copied before the test"));
    ZP_CHECK(IsClipboardFormatAvailable(CF_UNICODETEXT));
    const std::uint32_t before = WinNative::clipboardSequence();
    ZP_CHECK(WinNative::emptyClipboard());
    ZP_CHECK(!IsClipboardFormatAvailable(CF_UNICODETEXT));
    ZP_CHECK(WinNative::clipboardSequence() != before);
    // The clipboard was closed again: it can be opened at once.
    ZP_CHECK(OpenClipboard(nullptr));
    CloseClipboard();
}

ZP_TEST(emptyClipboardFailsWhileAnotherHolderHasItOpen)
{
    ZP_REQUIRE(copyText(L"kept"));
    ClipboardHolder holder;
    ZP_REQUIRE(holder.holding());
    const std::uint32_t before = WinNative::clipboardSequence();
    ZP_CHECK(!WinNative::emptyClipboard());
    ZP_CHECK_EQ(WinNative::clipboardSequence(), before);
    holder.release();
    // The holder's clipboard was not closed for it, and nothing was emptied.
    ZP_CHECK(holder.closedByHolder());
    ZP_CHECK(IsClipboardFormatAvailable(CF_UNICODETEXT));
}

ZP_TEST(guardFirstWipeIsNotCounted)
{
    FakeClipboard clip;
    WinClipboardGuard guard(clip.access());
    ZP_CHECK_EQ(guard.lastSequence(), std::int64_t(-1));
    guard.start();
    ZP_CHECK(guard.running());
    ZP_CHECK_EQ(clip.emptyCalls, 1);
    ZP_CHECK_EQ(guard.lastSequence(), std::int64_t(clip.sequence));
    ZP_CHECK_EQ(guard.wipes(), 0);
    // Nothing changed: a tick neither opens the clipboard nor counts.
    guard.tick();
    ZP_CHECK_EQ(clip.emptyCalls, 1);
    ZP_CHECK_EQ(guard.wipes(), 0);
    // A copy is wiped and counted once.
    clip.copy();
    guard.tick();
    ZP_CHECK_EQ(clip.emptyCalls, 2);
    ZP_CHECK_EQ(guard.wipes(), 1);
    guard.tick();
    ZP_CHECK_EQ(guard.wipes(), 1);
}

ZP_TEST(guardWhoseFirstWipeFailsCountsNothingUntilOneSucceeds)
{
    FakeClipboard clip;
    clip.emptyResults = {false, false};
    WinClipboardGuard guard(clip.access());
    guard.start();
    ZP_CHECK_EQ(guard.lastSequence(), std::int64_t(-1));
    // Each tick sees a number different from -1 and tries again; the second try fails as well.
    guard.tick();
    ZP_CHECK_EQ(guard.lastSequence(), std::int64_t(-1));
    ZP_CHECK_EQ(guard.wipes(), 0);
    guard.tick();
    ZP_CHECK_EQ(guard.lastSequence(), std::int64_t(clip.sequence));
    ZP_CHECK_EQ(guard.wipes(), 0);
    clip.copy();
    guard.tick();
    ZP_CHECK_EQ(guard.wipes(), 1);
}

ZP_TEST(guardCountsEveryTickWhileTheWipeKeepsFailing)
{
    FakeClipboard clip;
    WinClipboardGuard guard(clip.access());
    guard.start();
    clip.copy();
    clip.emptyResults = {false, false, false};
    guard.tick();
    guard.tick();
    guard.tick();
    ZP_CHECK_EQ(guard.wipes(), 3);
    guard.tick(); // this wipe succeeds
    ZP_CHECK_EQ(guard.wipes(), 4);
    guard.tick();
    ZP_CHECK_EQ(guard.wipes(), 4);
}

ZP_TEST(guardStartOnARunningGuardChangesNothing)
{
    FakeClipboard clip;
    WinClipboardGuard guard(clip.access());
    guard.start();
    clip.copy();
    guard.tick();
    ZP_REQUIRE(guard.wipes() == 1);
    guard.start();
    ZP_CHECK_EQ(guard.wipes(), 1);
    ZP_CHECK_EQ(clip.emptyCalls, 2);
}

ZP_TEST(guardStopKeepsCountersAndRestartResetsOnlyTheCount)
{
    FakeClipboard clip;
    WinClipboardGuard guard(clip.access());
    guard.start();
    clip.copy();
    guard.tick();
    guard.stop();
    ZP_CHECK(!guard.running());
    ZP_CHECK_EQ(guard.wipes(), 1);
    const std::int64_t last = guard.lastSequence();
    // A stopped guard does not react.
    clip.copy();
    guard.tick();
    ZP_CHECK_EQ(guard.wipes(), 1);
    ZP_CHECK_EQ(guard.lastSequence(), last);

    // Restart with a failing first wipe: the kept lastSequence makes the next change count.
    clip.emptyResults = {false};
    guard.start();
    ZP_CHECK_EQ(guard.wipes(), 0);
    ZP_CHECK_EQ(guard.lastSequence(), last);
    guard.tick();
    ZP_CHECK_EQ(guard.wipes(), 1);
}

ZP_TEST(guardOnTheSystemClipboardWipesAndCountsACopy)
{
    ZP_REQUIRE(copyText(L"copied before the test"));
    WinClipboardGuard guard;
    guard.start();
    ZP_CHECK(!IsClipboardFormatAvailable(CF_UNICODETEXT));
    ZP_CHECK_EQ(guard.lastSequence(), std::int64_t(WinNative::clipboardSequence()));
    guard.tick();
    ZP_CHECK_EQ(guard.wipes(), 0);

    ZP_REQUIRE(copyText(L"pasted answer"));
    guard.tick();
    ZP_CHECK(!IsClipboardFormatAvailable(CF_UNICODETEXT));
    ZP_CHECK_EQ(guard.wipes(), 1);
    guard.tick();
    ZP_CHECK_EQ(guard.wipes(), 1);
    guard.stop();
}
