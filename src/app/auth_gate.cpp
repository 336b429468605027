/*
 * Maps each session state to one of three pages and swaps the stack's page when that result
 * changes. The constructor puts up a spinner first, matching the initial m_shown, so a loading
 * state that comes next builds nothing. After that, show() builds the new page, makes it current
 * and only then retires the old one.
 */
#include "app/auth_gate.h"

#include "data/auth_provider.h"
#include "features/shell/app_shell.h"
#include "features/shell/guest_home.h"
#include "kit/theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace zp {

namespace {

// A circular spinner in blue, centred in the page.
class SpinnerPage final : public QWidget {
public:
    explicit SpinnerPage(QWidget *parent) : QWidget(parent), m_turn(new QVariantAnimation(this))
    {
        setObjectName(QStringLiteral("auth-loading"));
        m_turn->setStartValue(0.0);
        m_turn->setEndValue(360.0);
        m_turn->setDuration(1000);
        m_turn->setLoopCount(-1);
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_angle = v.toDouble();
            update();
        });
        m_turn->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(Palette::blue, 4);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        const QRectF ring(width() / 2.0 - 18, height() / 2.0 - 18, 36, 36);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so the
        // minus sign makes the ring turn clockwise. At m_angle 90 the arc starts at -1440, which
        // is six o'clock, and spans 4320, three quarters of the circle.
        p.drawArc(ring, int(-m_angle * 16), 270 * 16);
    }

private:
    QVariantAnimation *m_turn;
    double m_angle = 0;
};

AuthGate::Shown shownFor(const AuthState &state)
{
    if (std::holds_alternative<SignedIn>(state))
        return AuthGate::Shown::shell;
    if (std::holds_alternative<SignedOut>(state))
        return AuthGate::Shown::guest;
    // A state that is neither signed in nor signed out counts as still loading.
    return AuthGate::Shown::loading;
}

} // namespace

AuthGate::AuthGate(QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("auth-gate"));
    m_current = new SpinnerPage(this);
    addWidget(m_current);
    // Watching the session is what starts its restore.
    Container::of(parent).watch(authProvider, this,
                                [this](const AuthState &state) { show(shownFor(state)); });
}

void AuthGate::show(Shown shown)
{
    // A new state that maps to the page already up, such as one SignedIn after another, keeps that
    // page.
    if (shown == m_shown && m_current)
        return;
    m_shown = shown;
    QWidget *next = nullptr;
    switch (shown) {
    case Shown::loading:
        next = new SpinnerPage(this);
        break;
    case Shown::shell:
        next = new AppShell(this);
        break;
    case Shown::guest:
        next = new GuestHome(this);
        break;
    }
    addWidget(next);
    setCurrentWidget(next);
    if (m_current) {
        // Later: the change may come from a click inside the page that goes.
        removeWidget(m_current);
        // removeWidget leaves the page a child of the gate, so it is hidden until the event loop
        // deletes it.
        m_current->hide();
        m_current->deleteLater();
    }
    m_current = next;
}

} // namespace zp
