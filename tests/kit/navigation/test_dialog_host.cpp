/*
 * Drives DialogHost with mouse, key, focus and resize events and checks when a dialog closes,
 * which result it gives, where it sits and which control holds the focus. The task from
 * showDialog() goes through zp::test::start(), and the outcome it returns has no value while the
 * dialog is open. A dialog's parentWidget() is the layer around it, so clicks beside the dialog
 * are sent there. The small dialog classes supply content of a known size or a known order of
 * controls.
 */
#include "kit/navigation/dialog_host.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/plain_label.h"
#include "task_outcome.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace zp;

namespace {
// A dialog with a fixed preferred size and one button that closes it with true.
class SampleDialog final : public QWidget {
public:
    explicit SampleDialog(QSize hint = {300, 200}) : m_hint(hint)
    {
        auto *layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("OK"), this);
        layout->addWidget(button);
        // close() gets the button, not the dialog: it has to find the dialog that a widget belongs
        // to.
        QObject::connect(button, &QPushButton::clicked, this,
                         [this] { DialogHost::close(button, true); });
    }
    // Replaces the layout's own hint, so the host sees exactly the size a test asked for and the
    // resulting rectangle can be worked out by hand.
    QSize sizeHint() const override { return m_hint; }
    QPushButton *button;

private:
    QSize m_hint;
};

// A scroll area whose size hint follows its content, as the program's dialog frame measures its
// body (QScrollArea keeps the first hint of its widget).
class ContentScroll final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // Asks the content afresh on each call, so a line shown later counts in the next layout pass.
    // setWidget() must have run before a layout asks.
    QSize sizeHint() const override { return widget()->sizeHint(); }
    // Answers true even for content without height-for-width; heightForWidth() then falls back to
    // the height of the content's hint. That way the extra lines of a wrapped label reach the
    // dialog's layout.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return widget()->hasHeightForWidth() ? widget()->heightForWidth(width)
                                             : widget()->sizeHint().height();
    }
};

// The shape of the program's dialogs: a header, a body that scrolls once the window is too low
// and a footer; the body holds a field and an error line that shows on demand.
class ScrolledDialog final : public QWidget {
public:
    ScrolledDialog()
    {
        // With the width fixed, a long error text has to wrap, and the dialog can answer it only
        // by growing in height.
        setFixedWidth(420);
        auto *column = new QVBoxLayout(this);
        column->addWidget(new PlainLabel(QStringLiteral("Sign up or log in"), this));
        scroll = new ContentScroll(this);
        scroll->setFrameShape(QFrame::NoFrame);
        // The body follows the viewport's width, and with the horizontal bar off a long line wraps
        // instead of running out sideways.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *body = new QWidget(scroll);
        auto *rows = new QVBoxLayout(body);
        field = new QLineEdit(body);
        rows->addWidget(field);
        error = new PlainLabel(body);
        // A hidden widget takes no room in a layout, so the dialog opens at its height without the
        // error line.
        error->hide();
        rows->addWidget(error);
        // The body is set before the column takes the scroll area, because the size functions of
        // ContentScroll read widget().
        scroll->setWidget(body);
        // The stretch gives spare height to the scroll area, while the header and the footer keep
        // theirs.
        column->addWidget(scroll, 1);
        column->addWidget(new QPushButton(QStringLiteral("Send"), this));
    }
    QScrollArea *scroll;
    QLineEdit *field;
    PlainLabel *error;
};

// Turns "glyph outline" into {"glyph", "outline"}. Words must be parted by exactly one space:
// split() keeps empty parts, and an empty name matches no control in ControlsDialog.
QStringList names(const char *spaced)
{
    return QString::fromLatin1(spaced).split(QLatin1Char(' '));
}

// A dialog whose controls come in the order `kinds` names them.
class ControlsDialog final : public QWidget {
public:
    explicit ControlsDialog(const QStringList &kinds)
    {
        auto *column = new QVBoxLayout(this);
        for (const QString &kind : kinds) {
            // Stays null for a name that no branch knows, and is used right after the chain, so
            // `kinds` may hold only the names listed here.
            QWidget *w = nullptr;
            if (kind == QLatin1String("glyph")) {
                w = new IconButton(QStringLiteral("close"), this);
            } else if (kind == QLatin1String("field")) {
                w = new QLineEdit(this);
            } else if (kind == QLatin1String("read-only")) {
                auto *text = new QPlainTextEdit(this);
                text->setReadOnly(true);
                w = text;
            } else if (kind == QLatin1String("outline")) {
                auto *b = new AppButton(QStringLiteral("Not now"), this);
                b->setVariant(AppButtonVariant::outline);
                b->setOnPressed([] {});
                w = b;
            } else if (kind == QLatin1String("solid")) {
                auto *b = new AppButton(QStringLiteral("I agree"), this);
                b->setOnPressed([] {});
                w = b;
            } else if (kind == QLatin1String("default")) {
                auto *b = new QPushButton(QStringLiteral("OK"), this);
                b->setDefault(true);
                w = b;
            }
            // The name lets a test tell by a string which control has the focus. Two controls of
            // one kind share it, so tests with two fields pick theirs by position.
            w->setObjectName(kind);
            column->addWidget(w);
        }
    }
};
} // namespace

// Qt Test runs init() and cleanup() around each test and each data row, so no dialog is carried
// over. A slot ending in _data supplies the rows for the slot of the same name without that
// ending.
class TestDialogHost : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The pattern matches any text, so a single Qt warning fails the test. It holds for the
        // current test only and is therefore set again each time.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        m_pageButton = new QPushButton(QStringLiteral("Under"), m_window.get());
        // The button fills the window, so a click that got past the dialog's layer would land on
        // it and be counted.
        m_pageButton->setGeometry(0, 0, 800, 600);
        m_host = new DialogHost(m_window.get());
        m_window->show();
    }
    // Does nothing when a test has already destroyed the window itself.
    void cleanup() { m_window.reset(); }

    void outsideClickAndEscape_data()
    {
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("closes");
        QTest::newRow("outside click closes a dismissible dialog")
            << true << QStringLiteral("outside") << true;
        QTest::newRow("Esc closes a dismissible dialog")
            << true << QStringLiteral("escape") << true;
        QTest::newRow("inside click keeps it") << true << QStringLiteral("inside") << false;
        QTest::newRow("outside click ignored when not dismissible")
            << false << QStringLiteral("outside") << false;
        QTest::newRow("Esc ignored when not dismissible")
            << false << QStringLiteral("escape") << false;
    }
    void outsideClickAndEscape()
    {
        QFETCH(bool, dismissible);
        QFETCH(QString, input);
        auto *dialog = new SampleDialog;
        // Turns null when the dialog is deleted, which is how the end of the test sees the
        // deletion.
        QPointer<QWidget> guard = dialog;
        auto out = zp::test::start(m_host->showDialog(dialog, dismissible));
        QSignalSpy pageClicks(m_pageButton, &QPushButton::clicked);
        QWidget *layer = dialog->parentWidget();
        // A 300 x 200 dialog centred in 800 x 600 starts at (250, 200), so (5, 5) is well outside
        // it. The inside click also goes to the layer, two pixels in from the dialog's corner, so
        // the host has to judge it by position.
        if (input == QStringLiteral("outside"))
            QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
        else if (input == QStringLiteral("inside"))
            QTest::mouseClick(layer, Qt::LeftButton, {},
                              dialog->geometry().topLeft() + QPoint(2, 2));
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        QFETCH(bool, closes);
        // Checked without waiting: the input event itself must complete the task.
        QCOMPARE(out->value.has_value(), closes);
        QCOMPARE(m_host->count(), closes ? 0 : 1);
        QCOMPARE(pageClicks.count(), 0); // the page below never gets the click
        if (closes) {
            QVERIFY(!out->value->isValid()); // dismissed: no result
            QVERIFY(!m_host->isVisible());
            // Deletion may come later, from the event loop, so this check retries.
            QTRY_VERIFY(guard.isNull());
        }
    }

    void resultComesFromTheDialog()
    {
        auto *dialog = new SampleDialog;
        // Not dismissible, so the result can come from the button alone.
        auto out = zp::test::start(m_host->showDialog(dialog, false));
        QVERIFY(m_host->isVisible());
        QTest::mouseClick(dialog->button, Qt::LeftButton);
        QVERIFY(out->value.has_value());
        QCOMPARE(*out->value, QVariant(true));
        QVERIFY(!DialogHost::close(m_pageButton)); // not inside a dialog
    }

    void dialogsStack()
    {
        auto *first = new SampleDialog;
        auto *second = new SampleDialog;
        auto firstOut = zp::test::start(m_host->showDialog(first));
        auto secondOut = zp::test::start(m_host->showDialog(second));
        QCOMPARE(m_host->topDialog(), second);
        // Esc ends just the newest dialog. The first one stays open, becomes the top again and
        // later receives the argument of closeTop() as its result.
        QTest::keyClick(second, Qt::Key_Escape);
        QVERIFY(secondOut->value.has_value());
        QVERIFY(!firstOut->value.has_value());
        QCOMPARE(m_host->topDialog(), first);
        QVERIFY(m_host->closeTop(QStringLiteral("done")));
        QCOMPARE(*firstOut->value, QVariant(QStringLiteral("done")));
    }

    void dialogIsCentredAndKeepsItsMargin_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("hint");
        QTest::addColumn<QRect>("expected");
        // The dialog is centred: x = (800 - 540) / 2 = 130 and y = (600 - 300) / 2 = 150. A margin
        // of 24 px stays free at each edge, so a 500 px wide window leaves 500 - 48 = 452 and a
        // 200 px high one leaves 200 - 48 = 152.
        QTest::newRow("fits") << QSize(800, 600) << QSize(540, 300) << QRect(130, 150, 540, 300);
        QTest::newRow("narrow window")
            << QSize(500, 600) << QSize(540, 300) << QRect(24, 150, 452, 300);
        QTest::newRow("low window")
            << QSize(800, 200) << QSize(540, 300) << QRect(130, 24, 540, 152);
    }
    void dialogIsCentredAndKeepsItsMargin()
    {
        QFETCH(QSize, window);
        QFETCH(QSize, hint);
        m_window->resize(window);
        auto *dialog = new SampleDialog(hint);
        auto out = zp::test::start(m_host->showDialog(dialog));
        QTEST(dialog->geometry(), "expected");
        m_window->resize(window + QSize(100, 100)); // follows the window
        // Just the centre is compared, because the size may change too: in the narrow case the
        // window is now 600 wide, which leaves 552, and the full 540 fits again.
        QCOMPARE(dialog->geometry().center(), QRect(QPoint(), window + QSize(100, 100)).center());
    }

    void focusStaysInsideTheDialog()
    {
        auto *other = new QPushButton(QStringLiteral("Other"), m_window.get());
        other->setGeometry(0, 0, 10, 10);
        other->show();
        m_window->activateWindow();
        // Widgets get the keyboard focus only in an active window, so focusWidget() proves nothing
        // before this wait has succeeded.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        other->setFocus();
        QCOMPARE(QApplication::focusWidget(), other);
        auto *dialog = new SampleDialog;
        auto out = zp::test::start(m_host->showDialog(dialog));
        QCOMPARE(QApplication::focusWidget(), dialog->button);
        other->setFocus(); // Tab or a click would do the same
        // No waiting here either: the host has to take the focus back while setFocus() is still
        // being handled.
        QCOMPARE(QApplication::focusWidget(), dialog->button);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(out->value.has_value());
    }

    // A body that grows (an error line shown, a longer text) makes the dialog taller, so the line
    // is in view without scrolling, and it shrinks back when the line goes.
    void dialogRefitsWhenItsScrolledBodyChanges_data()
    {
        QTest::addColumn<QString>("error");
        QTest::newRow("one line") << QStringLiteral("Enter your name.");
        QTest::newRow("a line that wraps")
            << QStringLiteral("Enter your 10-digit phone number, for example 98XXXXXXXX. The "
                              "number must start with 97 or 98 and have ten digits in all.");
    }
    void dialogRefitsWhenItsScrolledBodyChanges()
    {
        QFETCH(QString, error);
        // Leaves room above and below the dialog, so the host can make it taller and has no need
        // to let the body scroll.
        m_window->resize(960, 640);
        auto *dialog = new ScrolledDialog;
        auto out = zp::test::start(m_host->showDialog(dialog, false));
        QTRY_VERIFY(dialog->isVisible());
        // Read once the dialog is visible, as the height it must exceed and later return to
        // exactly.
        const int before = dialog->height();
        dialog->error->setText(error);
        dialog->error->show();
        QTRY_VERIFY(dialog->height() > before);
        QWidget *viewport = dialog->scroll->viewport();
        // The label lies in the scrolled body, so its position is mapped to the viewport to tell
        // whether it is in view.
        const QRect line(dialog->error->mapTo(viewport, QPoint(0, 0)), dialog->error->size());
        QTRY_VERIFY2(viewport->rect().contains(line),
                     qPrintable(QStringLiteral("line %1,%2 %3x%4 outside the viewport %5x%6")
                                    .arg(line.x())
                                    .arg(line.y())
                                    .arg(line.width())
                                    .arg(line.height())
                                    .arg(viewport->width())
                                    .arg(viewport->height())));
        // A maximum of 0 means that the whole body fits and nothing is left to scroll.
        QCOMPARE(dialog->scroll->verticalScrollBar()->maximum(), 0);
        QCOMPARE(dialog->geometry().center(), m_window->rect().center());
        dialog->error->hide();
        QTRY_COMPARE(dialog->height(), before);
    }

    void focusOpensOnTheFirstFieldOrTheDefaultButton_data()
    {
        QTest::addColumn<QStringList>("controls");
        QTest::addColumn<QString>("focused"); // empty: no control, the dialog's layer
        QTest::newRow("field after the close glyph")
            << names("glyph outline field solid") << QStringLiteral("field");
        // The solid button comes earlier in the order, so focus on the last control shows that the
        // default flag outranks it.
        QTest::newRow("default button")
            << names("glyph outline solid default") << QStringLiteral("default");
        QTest::newRow("main action after the close glyph")
            << names("glyph outline solid") << QStringLiteral("solid");
        QTest::newRow("read-only text is no field")
            << names("glyph read-only solid") << QStringLiteral("solid");
        QTest::newRow("other button rather than the glyph")
            << names("glyph outline") << QStringLiteral("outline");
        QTest::newRow("only the close glyph") << names("glyph") << QString();
    }
    void focusOpensOnTheFirstFieldOrTheDefaultButton()
    {
        QFETCH(QStringList, controls);
        QFETCH(QString, focused);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        auto *dialog = new ControlsDialog(controls);
        auto out = zp::test::start(m_host->showDialog(dialog));
        QWidget *now = QApplication::focusWidget();
        // Has to hold before the focused widget's name is read below.
        QVERIFY(now);
        if (focused.isEmpty()) {
            QCOMPARE(now, dialog->parentWidget());
            QTest::keyClick(now, Qt::Key_Escape); // keys still reach the dialog
            QVERIFY(out->value.has_value());
        } else {
            QCOMPARE(now->objectName(), focused);
        }
    }

    void clickOnTheScrimLeavesTheFocus_data()
    {
        QTest::addColumn<bool>("onDialog");
        QTest::newRow("on the scrim") << false;
        QTest::newRow("on the dialog's padding") << true;
    }
    void clickOnTheScrimLeavesTheFocus()
    {
        QFETCH(bool, onDialog);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        auto *dialog = new ControlsDialog(names("field field solid"));
        // Not dismissible, so the click at (5, 5) leaves the dialog open and the focus has no
        // reason to move.
        auto out = zp::test::start(m_host->showDialog(dialog, false));
        // The second field is used because focus opens on the first; a host that merely chose the
        // opening control again would be caught.
        auto *second = dialog->findChildren<QLineEdit *>().at(1);
        second->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), second);
        // Counts each move from here on, so focus that left and came back would show up although
        // the final widget is the same.
        QSignalSpy focusChanges(qApp, &QApplication::focusChanged);
        QWidget *layer = dialog->parentWidget();
        const QPoint at = onDialog ? dialog->geometry().topLeft() + QPoint(2, 2) : QPoint(5, 5);
        QTest::mouseClick(layer, Qt::LeftButton, {}, at);
        QCOMPARE(QApplication::focusWidget(), second);
        QCOMPARE(focusChanges.count(), 0);
        QCOMPARE(m_host->count(), 1);
    }

    void focusComesBackToTheDialogBelow()
    {
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        auto *below = new ControlsDialog(names("field field"));
        auto belowOut = zp::test::start(m_host->showDialog(below));
        // Again not the control that focus opens on, so its return shows that the host remembered
        // the widget.
        auto *second = below->findChildren<QLineEdit *>().at(1);
        second->setFocus(Qt::TabFocusReason);
        auto *top = new ControlsDialog(names("solid"));
        auto topOut = zp::test::start(m_host->showDialog(top));
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("solid"));
        QVERIFY(m_host->closeTop());
        QCOMPARE(QApplication::focusWidget(), second);
    }

    void hostIsClosedWithOpenDialogs()
    {
        auto out = zp::test::start(m_host->showDialog(new SampleDialog));
        // Destroying the window must still complete the task, with an invalid QVariant as for a
        // dismissed dialog, so that its caller is not left waiting.
        m_window.reset();
        QVERIFY(out->value.has_value());
        QVERIFY(!out->value->isValid());
    }

private:
    // Parent of the button and given to the host, so both raw pointers below go stale when it is
    // reset, until init() sets them anew.
    std::unique_ptr<QWidget> m_window;
    QPushButton *m_pageButton = nullptr;
    DialogHost *m_host = nullptr;
};

// The test class is declared in a .cpp file, so the moc output has to be included after it.
QTEST_MAIN(TestDialogHost)
#include "test_dialog_host.moc"
