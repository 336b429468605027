#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace zp {

// Helpers for widget tests: controls are found by their objectName (the keys the screens give
// them), driven with real mouse and key events, and waited on without fixed sleeps.
namespace test {

// The first visible widget with this objectName under root, or under every top-level window
// when root is null. Hidden widgets (and widgets of hidden windows) are never found.
[[nodiscard]] QWidget *findVisible(const QString &objectName, QWidget *root = nullptr);

template <typename T>
[[nodiscard]] T *findVisibleAs(const QString &objectName, QWidget *root = nullptr)
{
    return qobject_cast<T *>(findVisible(objectName, root));
}

// Waits (processing events) until the condition holds; false when the time runs out.
[[nodiscard]] bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);

// Waits until no widget under `root` moves or resizes for a few turns of the event loop: layouts
// that measure wrapped text at their final width take several turns to settle.
[[nodiscard]] bool waitUntilLaidOut(QWidget *root, int timeoutMs = 5000);

// Waits until a visible widget with this name exists and gives it, or null on time-out.
[[nodiscard]] QWidget *waitForVisible(const QString &objectName, int timeoutMs = 5000,
                                      QWidget *root = nullptr);

// A left click in the middle of the control. False when it is missing or disabled.
[[nodiscard]] bool click(QWidget *widget);
[[nodiscard]] bool click(const QString &objectName, QWidget *root = nullptr);

// Focuses the editor, replaces its text by typing (key events, so validators and input filters
// run). False when it is missing, disabled or not a text editor.
[[nodiscard]] bool typeInto(QWidget *widget, const QString &text);
[[nodiscard]] bool typeInto(const QString &objectName, const QString &text,
                            QWidget *root = nullptr);

// The text a person sees: a label's, a button's, an editor's; else the "text" property.
[[nodiscard]] QString textOf(const QWidget *widget);
[[nodiscard]] QString textOf(const QString &objectName, QWidget *root = nullptr);

// The weight (OS/2 class) of the face each glyph run of `text` is really drawn with in `font`,
// read from the font data: QRawFont::weight() only echoes the request.
[[nodiscard]] QList<int> drawnWeights(const QString &text, const QFont &font);

// The controls Tab reaches under `root` (visible and enabled, in Tab order) whose look does not
// change when they hold the keyboard focus, by objectName (the class name when they have none).
// Each is drawn with its surroundings, without the focus and with it, so a ring that a parent
// draws counts too. The window must be active; the pointer is moved off it first.
[[nodiscard]] QStringList stopsWithoutFocusLook(QWidget *root);

// Saves a PNG of the window into ZP_SCREENSHOT_DIR (build/screenshots under CTest) as
// "<name>.png" and gives the path, or an empty text when nothing could be written.
QString saveScreenshot(QWidget *window, const QString &name);
// The same for an image grabbed some other way (another program's window, the whole screen).
QString saveImage(const QImage &image, const QString &name);

} // namespace test

} // namespace zp
