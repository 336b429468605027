#pragma once

// The app's window as the narrow timer panel at the right edge of its monitor during a timed test,
// and back to the normal window afterwards.

#include "core/clock.h"
#include "features/exam/window_layer.h"
#include "services/native_windows.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <optional>

namespace zp {

// The normal window's rectangle (logical pixels): a saved one of at least 960 x 640, else
// 1280 x 800 (at most the work area) centred in the work area, else at the saved corner or (0, 0).
[[nodiscard]] QRectF restoredBounds(const std::optional<QRectF> &saved,
                                    const std::optional<QRectF> &workArea);

// A work area (physical pixels) split into a left work part and a right panel strip.
struct SplitLayout {
    QRectF area;
    double fraction = 0.25;
    double minWidth = 320;
    double maxFraction = 0.4;

    // A quarter of the width, at least minWidth, at most 40 %; whole pixels.
    [[nodiscard]] double panelWidth() const;
    [[nodiscard]] QRectF panel() const;
    [[nodiscard]] QRectF left() const;
};

class ExamWindow {
public:
    virtual ~ExamWindow() = default;
    [[nodiscard]] virtual QCoro::Task<> enterHud() = 0;
    // Puts another program's window into the free area left of the panel.
    [[nodiscard]] virtual QCoro::Task<> placeBeside(WId window) = 0;
    [[nodiscard]] virtual QCoro::Task<> exitHud() = 0;
};

class WindowManagerExamWindow final : public QObject, public ExamWindow {
    Q_OBJECT
public:
    static constexpr int kPlaceAgainMs = 400;
    static constexpr int kFirstRedrawMs = 250;
    static constexpr int kSecondRedrawMs = 1200;

    WindowManagerExamWindow(WindowLayer &window, NativeWindows &natives, Clock &clock,
                            QObject *parent = nullptr);

    [[nodiscard]] QCoro::Task<> enterHud() override;
    [[nodiscard]] QCoro::Task<> placeBeside(WId window) override;
    [[nodiscard]] QCoro::Task<> exitHud() override;

    [[nodiscard]] bool docked() const { return m_docked; }
    [[nodiscard]] const std::optional<SplitLayout> &layout() const { return m_layout; }

private:
    [[nodiscard]] std::optional<QRectF> freeArea();
    void startRedraws(const QRectF &bounds);
    void redrawRound();

    WindowLayer &m_window;
    NativeWindows &m_natives;
    Clock &m_clock;
    std::optional<QRectF> m_savedBounds;
    std::optional<QRectF> m_workArea;
    std::optional<SplitLayout> m_layout;
    WId m_hwnd = 0;
    bool m_docked = false;
    bool m_inHud = false;

    // The two redraw rounds after leaving the panel.
    std::unique_ptr<Timer> m_redrawTimer;
    QRectF m_redrawBounds;
    int m_redrawRound = 0;
};

} // namespace zp
