#include "ui_kit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QTextLayout>
#include <QtEndian>

namespace zp {

namespace test {

namespace {

QWidget *searchIn(QWidget *root, const QString &objectName)
{
    if (!root->isVisible())
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    const QList<QWidget *> children =
        root->findChildren<QWidget *>(objectName, Qt::FindChildrenRecursively);
    for (QWidget *child : children) {
        if (child->isVisible())
            return child;
    }
    return nullptr;
}

} // namespace

QWidget *findVisible(const QString &objectName, QWidget *root)
{
    if (root)
        return searchIn(root, objectName);
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (QWidget *found = searchIn(window, objectName))
            return found;
    }
    return nullptr;
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

bool waitUntilLaidOut(QWidget *root, int timeoutMs)
{
    constexpr int kStillTurns = 3;
    QList<QRect> last;
    int still = 0;
    return waitUntil(
        [&] {
            QList<QRect> now;
            for (const QWidget *widget : root->findChildren<QWidget *>())
                now.append(widget->isVisible() ? widget->geometry() : QRect());
            still = now == last ? still + 1 : 0;
            last = std::move(now);
            return still >= kStillTurns;
        },
        timeoutMs);
}

QWidget *waitForVisible(const QString &objectName, int timeoutMs, QWidget *root)
{
    QWidget *found = nullptr;
    (void)waitUntil([&] { return (found = findVisible(objectName, root)) != nullptr; }, timeoutMs);
    return found;
}

bool click(QWidget *widget)
{
    if (!widget || !widget->isVisible() || !widget->isEnabled())
        return false;
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    return true;
}

bool click(const QString &objectName, QWidget *root)
{
    return click(findVisible(objectName, root));
}

bool typeInto(QWidget *widget, const QString &text)
{
    if (!widget || !widget->isVisible() || !widget->isEnabled())
        return false;
    if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        if (line->isReadOnly())
            return false;
        line->setFocus(Qt::OtherFocusReason);
        line->selectAll();
        if (!line->text().isEmpty())
            QTest::keyClick(line, Qt::Key_Backspace);
    } else if (auto *edit = qobject_cast<QTextEdit *>(widget)) {
        if (edit->isReadOnly())
            return false;
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        if (!edit->toPlainText().isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
        if (plain->isReadOnly())
            return false;
        plain->setFocus(Qt::OtherFocusReason);
        plain->selectAll();
        if (!plain->toPlainText().isEmpty())
            QTest::keyClick(plain, Qt::Key_Backspace);
    } else {
        return false;
    }
    QTest::keyClicks(widget, text);
    return true;
}

bool typeInto(const QString &objectName, const QString &text, QWidget *root)
{
    return typeInto(findVisible(objectName, root), text);
}

QString textOf(const QWidget *widget)
{
    if (!widget)
        return {};
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *line = qobject_cast<const QLineEdit *>(widget))
        return line->text();
    if (auto *edit = qobject_cast<const QTextEdit *>(widget))
        return edit->toPlainText();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return plain->toPlainText();
    return widget->property("text").toString();
}

QString textOf(const QString &objectName, QWidget *root)
{
    return textOf(findVisible(objectName, root));
}

QList<int> drawnWeights(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<int> weights;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QByteArray os2 = run.rawFont().fontTable("OS/2");
        weights.append(os2.size() >= 6 ? qFromBigEndian<quint16>(os2.constData() + 4) : -1);
    }
    return weights;
}

namespace {

// The stop and a few pixels around it, as its parent draws them.
QImage lookOf(QWidget *stop)
{
    QWidget *around = stop->parentWidget() ? stop->parentWidget() : stop;
    const QRect area = around == stop ? stop->rect() : stop->geometry().adjusted(-4, -4, 4, 4);
    return around->grab(area).toImage();
}

} // namespace

QStringList stopsWithoutFocusLook(QWidget *root)
{
    QWidget *window = root->window();
    QCursor::setPos(window->mapToGlobal(QPoint(-20, -20)));
    QList<QWidget *> stops;
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if ((w == root || root->isAncestorOf(w)) && (w->focusPolicy() & Qt::TabFocus) &&
            w->isVisible() && w->isEnabled() && !stops.contains(w))
            stops.append(w);
    }
    QStringList plain;
    for (QWidget *stop : stops) {
        stop->clearFocus();
        QApplication::processEvents();
        const QImage without = lookOf(stop);
        stop->setFocus(Qt::TabFocusReason);
        // A look that fades in has a moment to show.
        const bool shows =
            stop->hasFocus() && waitUntil([&] { return lookOf(stop) != without; }, 400);
        if (!shows)
            plain.append(stop->objectName().isEmpty()
                             ? QString::fromLatin1(stop->metaObject()->className())
                             : stop->objectName());
        stop->clearFocus();
    }
    return plain;
}

QString saveScreenshot(QWidget *window, const QString &name)
{
    return window ? saveImage(window->grab().toImage(), name) : QString();
}

QString saveImage(const QImage &image, const QString &name)
{
    QString dir = qEnvironmentVariable("ZP_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QDir::current().filePath(QStringLiteral("screenshots"));
    if (!QDir().mkpath(dir))
        return {};
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    if (!image.save(path, "PNG"))
        return {};
    return path;
}

} // namespace test

} // namespace zp
