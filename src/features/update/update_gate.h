#pragma once

#include "features/update/update_required_screen.h"
#include "features/update/update_state.h"

#include <QStackedWidget>

namespace zp {

// Covers the whole page stack with UpdateRequiredScreen while the update state carries a
// mandatory offer. The child stays alive (hidden), so nothing under it is lost.
class UpdateGate final : public QStackedWidget {
    Q_OBJECT
public:
    explicit UpdateGate(QWidget *child, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *child() const { return m_child; }
    [[nodiscard]] bool isCovering() const { return m_screen && currentWidget() == m_screen; }

private:
    void showState(const UpdateState &state);

    QWidget *m_child;
    UpdateRequiredScreen *m_screen = nullptr;
};

} // namespace zp
