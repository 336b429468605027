/*
 * Gives the widget tests a small window that hosts one control, brings it into a known state and
 * reads its pixels back. A test builds a Surface around the control, calls showActive(), changes
 * the control's state and then takes a shot(). Colours are compared with a small tolerance,
 * because blending rounds.
 */
#pragma once

#include "kit/theme.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QTest>
#include <QWidget>

namespace zp {

// A window painted in `ink` that hosts one control, so pixels read back as they look on a page.
class Surface {
public:
    // The window becomes the control's parent and deletes it, so the control must be made with
    // new.
    explicit Surface(QWidget *control, QSize size = {320, 120}) : m_control(control)
    {
        m_window.setAutoFillBackground(true);
        QPalette pal = m_window.palette();
        pal.setColor(QPalette::Window, Palette::ink);
        m_window.setPalette(pal);
        m_window.resize(size);
        // Holds the focus first, so that the control starts unfocused.
        m_sink.setParent(&m_window);
        m_sink.setFocusPolicy(Qt::StrongFocus);
        m_sink.setGeometry(0, 0, 1, 1);
        control->setParent(&m_window);
        control->move(10, 10);
        // Qt sets this attribute on an explicit resize(), so a size chosen by the test is kept,
        // and other controls get their size hint.
        if (!control->testAttribute(Qt::WA_Resized))
            control->resize(control->sizeHint());
    }

    // False if the window does not become active or the focus does not land on the sink. Call it
    // before giving the control focus, since it takes the focus away.
    bool showActive()
    {
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        if (!QTest::qWaitForWindowActive(&m_window))
            return false;
        m_sink.setFocus();
        return m_sink.hasFocus();
    }

    // Grabs the window's area and not the control itself, so the ink shows through translucent
    // parts. Pixel (0, 0) is the control's top left corner.
    [[nodiscard]] QImage shot() { return m_window.grab(m_control->geometry()).toImage(); }
    QWidget &window() { return m_window; }

    static void hover(QWidget *w)
    {
        // The event is sent directly and the real pointer does not move.
        const QPointF pos(w->width() / 2.0, w->height() / 2.0);
        QEnterEvent enter(pos, w->mapTo(w->window(), pos), w->mapToGlobal(pos));
        QApplication::sendEvent(w, &enter);
    }
    static void unhover(QWidget *w)
    {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w, &leave);
    }

private:
    QWidget m_window;
    // Declared after m_window so that it is destroyed first and leaves its parent before the
    // window deletes its children.
    QWidget m_sink;
    QWidget *m_control;
};

// Colours within a rounding step of each other.
inline bool sameColour(const QColor &a, const QColor &b, int tolerance = 2)
{
    // The limit holds for each channel alone, alpha included: with 2, red 100 matches 102 but not
    // 103.
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance &&
           std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// Evaluates each argument once. The loop makes it a single statement that can follow an if or for
// without braces. QFAIL returns from the enclosing function, so use it directly in a test
// function.
#define QCOMPARE_COLOUR(actual, expected)                                                          \
    do {                                                                                           \
        const QColor a_ = (actual), e_ = (expected);                                               \
        if (!sameColour(a_, e_))                                                                   \
            QFAIL(qPrintable(QStringLiteral("colour %1, expected %2")                              \
                                 .arg(a_.name(QColor::HexArgb), e_.name(QColor::HexArgb))));       \
    } while (false)

} // namespace zp
