#pragma once

// What a candidate who comes back from an exam to the program's window finds: the window is the
// active one, and the keys pressed on the X server reach it at once, with or without a window
// manager. The keys go through the XTest extension to whatever window has the X focus, as a
// keyboard's do.

#include "app/mavrel_app.h"
#include "kit/navigation/navigator.h"
#include "page_area.h"
#include "ui_kit.h"
#include "x11_driver.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

namespace zp::test {

// The window is active for Qt once the exam has ended.
inline void windowIsActive(QWidget &window)
{
    QVERIFY2(waitUntil([&] { return window.isActiveWindow(); }, 5000),
             "the window is not active after the exam");
    QVERIFY(QApplication::focusWidget() && window.isAncestorOf(QApplication::focusWidget()));
}

// The window manager of this run: none on the plain display; on the display of a run meant for
// one (ZP_ON_WM_DISPLAY), the one that must be running there (empty when it never came up).
[[nodiscard]] inline QString windowManagerOfTheRun()
{
    if (!qEnvironmentVariableIsSet("ZP_ON_WM_DISPLAY"))
        return {};
    X11Driver x;
    QString name;
    (void)waitUntil([&] { return !(name = x.windowManager()).isEmpty(); }, 10000);
    return name;
}

// The panel stays above a window the exam opened, even once that window was clicked into.
inline void panelAbove(QWidget &panel, unsigned long opened)
{
    X11Driver x;
    QVERIFY(x.isOpen());
    const int panelAt = x.stackingIndex(panel.winId());
    const int openedAt = x.stackingIndex(opened);
    QVERIFY2(panelAt >= 0 && openedAt >= 0 && panelAt > openedAt,
             qPrintable(QStringLiteral("the panel at %1, the window it opened at %2")
                            .arg(panelAt)
                            .arg(openedAt)));
}

// End and Home run the page's scroll area to its ends, and Page Down moves it down.
inline void pageKeysScroll(QWidget &window)
{
    windowIsActive(window);
    if (QTest::currentTestFailed())
        return;
    KeyboardScrollArea *area = pageScrollArea(&window);
    QVERIFY(area);
    QScrollBar *bar = area->verticalScrollBar();
    QVERIFY2(waitUntil([&] { return bar->maximum() > 0; }, 3000),
             "the page is too short to show its keys");
    X11Driver x;
    QVERIFY(x.isOpen());
    x.key("End");
    QVERIFY2(waitUntil([&] { return bar->value() == bar->maximum(); }, 3000), "End");
    x.key("Home");
    QVERIFY2(waitUntil([&] { return bar->value() == 0; }, 3000), "Home");
    x.key("Next");
    QVERIFY2(waitUntil([&] { return bar->value() > 0; }, 3000), "Page Down");
    x.key("Home");
    QVERIFY(waitUntil([&] { return bar->value() == 0; }, 3000));
}

// Text typed on the keyboard reaches a field clicked into: Explore's search.
inline void typingReachesTheSearch(MavrelApp &app)
{
    QVERIFY(click(QStringLiteral("nav-explore"), &app));
    QWidget *bar = waitForVisible(QStringLiteral("explore-search-bar"), 10000, &app);
    QVERIFY(bar);
    auto *field = bar->findChild<QLineEdit *>();
    QVERIFY(field);
    QVERIFY(waitUntil([&] { return field->isVisible() && field->isEnabled(); }, 5000));
    QVERIFY(waitUntil([&] { return !app.navigator()->isAnimating(); }, 5000));
    QVERIFY(waitUntilLaidOut(&app));
    X11Driver x;
    QVERIFY(x.isOpen());
    x.useWindow(app.winId());
    x.click(field->mapTo(&app, field->rect().center()));
    QVERIFY2(
        waitUntil([&] { return field->hasFocus(); }, 3000),
        qPrintable(QStringLiteral("the click at %1,%2 of a window at %3,%4 gave no focus to the "
                                  "field; the focus is on %5")
                       .arg(field->mapTo(&app, field->rect().center()).x())
                       .arg(field->mapTo(&app, field->rect().center()).y())
                       .arg(x.geometry().x())
                       .arg(x.geometry().y())
                       .arg(QApplication::focusWidget()
                                ? QApplication::focusWidget()->objectName() + QLatin1Char(' ') +
                                      QString::fromLatin1(
                                          QApplication::focusWidget()->metaObject()->className())
                                : QStringLiteral("nothing"))));
    x.type(QStringLiteral("water"));
    QVERIFY2(waitUntil([&] { return field->text() == QLatin1String("water"); }, 3000),
             qPrintable(QStringLiteral("the field holds \"%1\"").arg(field->text())));
}

} // namespace zp::test
