#include "features/update/update_gate.h"

#include "features/update/update_controller.h"
#include "state/container.h"

namespace zp {

UpdateGate::UpdateGate(QWidget *child, QWidget *parent) : QStackedWidget(parent), m_child(child)
{
    addWidget(m_child);
    setCurrentWidget(m_child);
    Container::of(this).watch(updateProvider, this,
                              [this](const UpdateState &state) { showState(state); });
}

void UpdateGate::showState(const UpdateState &state)
{
    // Dismissal plays no part: a mandatory offer cannot be put off.
    if (holdsMandatoryOffer(state)) {
        // Made on the first mandatory offer only: most runs never show it.
        if (!m_screen) {
            m_screen = new UpdateRequiredScreen(this);
            addWidget(m_screen);
        }
        m_screen->setState(state);
        if (currentWidget() != m_screen) {
            setCurrentWidget(m_screen);
            m_screen->setFocus(Qt::OtherFocusReason);
        }
    } else if (currentWidget() != m_child) {
        setCurrentWidget(m_child);
    }
}

} // namespace zp
