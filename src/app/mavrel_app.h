#pragma once

#include "core/config.h"
#include "state/state.h"

#include <QRect>
#include <QWidget>

#include <optional>

namespace zp {

class AuthGate;
class DialogHost;
class GradingNotifications;
class Navigator;
class SnackHost;

// The first window rectangle: 1280 x 800, or the work area's size where that is smaller,
// centred in the (logical) work area; none without one.
[[nodiscard]] std::optional<QRect> initialWindowBounds(const std::optional<QRectF> &workArea);
// The primary screen's work area in logical pixels; none without a screen.
[[nodiscard]] std::optional<QRectF> primaryWorkArea();

// The window options: title, 1280 x 800, at least 960 x 640, the ink background.
void configureMainWindow(QWidget &window);

// The root view: the main window's content with the page stack (the session gate at its bottom),
// the snack bars and the dialogs, inside the update gate and the grading announcements.
class MavrelApp final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kDefaultSize{1280, 800};
    static constexpr QSize kMinimumSize{960, 640};

    // `container` must outlive the view. Without a parent the view is its own window.
    explicit MavrelApp(Container &container, QWidget *parent = nullptr);
    ~MavrelApp() override;

    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    [[nodiscard]] SnackHost *snacks() const { return m_snacks; }
    [[nodiscard]] DialogHost *dialogs() const { return m_dialogs; }
    [[nodiscard]] AuthGate *gate() const { return m_gate; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Navigator *m_navigator;
    SnackHost *m_snacks;
    DialogHost *m_dialogs;
    AuthGate *m_gate;
    GradingNotifications *m_grading;
};

} // namespace zp
