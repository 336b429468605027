#include "app/mavrel_app.h"

#include "app/auth_gate.h"
#include "app/grading_notifications.h"
#include "core/async.h"
#include "data/auth_provider.h"
#include "data/providers.h"
#include "features/exam/exam_window.h"
#include "features/update/update_gate.h"
#include "kit/navigation/dialog_host.h"
#include "kit/navigation/global_keys.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/snack_host.h"
#include "kit/theme.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace zp {

namespace {
Q_LOGGING_CATEGORY(lcApp, "zp.app")
} // namespace

std::optional<QRectF> primaryWorkArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    // Already logical: Qt divides by the device pixel ratio itself.
    return QRectF(screen->availableGeometry());
}

std::optional<QRect> initialWindowBounds(const std::optional<QRectF> &workArea)
{
    if (!workArea || workArea->isEmpty())
        return std::nullopt;
    const QRectF bounds = restoredBounds(std::nullopt, workArea);
    // The one place where the real-valued rectangle becomes whole pixels.
    return QRect(int(std::lround(bounds.left())), int(std::lround(bounds.top())),
                 int(std::lround(bounds.width())), int(std::lround(bounds.height())));
}

void configureMainWindow(QWidget &window)
{
    window.setWindowTitle(QString(kAppTitle));
    window.resize(MavrelApp::kDefaultSize);
    window.setMinimumSize(MavrelApp::kMinimumSize);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0x0F, 0x17, 0x2A));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
}

MavrelApp::MavrelApp(Container &container, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mavrel-app"));
    if (!parent)
        configureMainWindow(*this);
    container.attach(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The gate covers the pages while an update is mandatory; the pages live on under it.
    m_navigator = new Navigator(this);
    layout->addWidget(new UpdateGate(m_navigator, this));
    m_snacks = new SnackHost(this, *container.read(clockProvider));
    m_dialogs = new DialogHost(this);
    navigatorKey().set(m_navigator);
    scaffoldMessengerKey().set(m_snacks);
    dialogHostKey().set(m_dialogs);
    m_grading = new GradingNotifications(container, this, this);

    m_gate = new AuthGate(m_navigator);
    startDetached(m_navigator->push(m_gate), lcApp(), "showing the sign-in gate");
}

MavrelApp::~MavrelApp()
{
    // Dialogs and pages go before the hosts and the providers they use.
    delete m_dialogs;
    delete m_navigator;
}

void MavrelApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

} // namespace zp
