#include "manual_animation_driver.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

namespace zp {

namespace test {

ManualAnimationDriver::ManualAnimationDriver() : m_keepAlive(std::make_unique<QVariantAnimation>())
{
    install();
    m_keepAlive->setStartValue(0);
    m_keepAlive->setEndValue(1);
    m_keepAlive->setDuration(1000);
    m_keepAlive->setLoopCount(-1);
    m_keepAlive->start();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

ManualAnimationDriver::~ManualAnimationDriver()
{
    m_keepAlive->stop();
    uninstall();
}

void ManualAnimationDriver::advanceBy(std::chrono::milliseconds by, std::chrono::milliseconds step)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    qint64 left = by.count();
    while (left > 0) {
        const qint64 frame = std::min<qint64>(left, std::max<qint64>(1, step.count()));
        m_elapsedMs += frame;
        left -= frame;
        QAnimationDriver::advance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
}

} // namespace test

} // namespace zp
