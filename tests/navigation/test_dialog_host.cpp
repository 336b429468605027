/*
 * Tests DialogHost, the layer that shows dialogs over a window and finishes a task when one
 * closes. Each test gets a new window from init(), opens a SampleDialog through showDialog() and
 * keeps the running task's outcome. That outcome has three states the tests tell apart: no value
 * while the dialog is open, an invalid QVariant when it was dismissed, and a valid one when it was
 * closed with a result. The cases cover dismissal, results, stacking, placement, focus and a
 * window destroyed under an open dialog.
 */
#include "core/navigation/dialog_host.h"
#include "task_outcome.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {
// A dialog with a fixed preferred size and one button that closes it with true.
class SampleDialog final : public QWidget {
public:
    // The hint is a parameter so that the placement test can ask for sizes that do not fit the
    // window.
    explicit SampleDialog(QSize hint = {300, 200}) : m_hint(hint)
    {
        auto *layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("OK"), this);
        layout->addWidget(button);
        // The button passes itself to the static close(), so the dialog needs no pointer to its
        // host; the host has to find the dialog that contains the button.
        QObject::connect(button, &QPushButton::clicked, this,
                         [this] { DialogHost::close(button, true); });
    }
    // Overrides the size the layout would report from its one button, so expected positions can be
    // worked out from m_hint.
    QSize sizeHint() const override { return m_hint; }
    QPushButton *button;

private:
    QSize m_hint;
};
} // namespace

class TestDialogHost : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        // The button fills the whole window, so a click that slips through the dialog layer is
        // sure to hit it and be counted.
        m_pageButton = new QPushButton(QStringLiteral("Under"), m_window.get());
        m_pageButton->setGeometry(0, 0, 800, 600);
        // The window owns the host as its parent. It is created after the page button and so lies
        // above it.
        m_host = new DialogHost(m_window.get());
        m_window->show();
    }
    // Deletes the host and the page button too, which leaves both raw pointers stale until the
    // next init().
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
        // Becomes null when the dialog is deleted, which lets the test check deletion without
        // touching freed memory.
        QPointer<QWidget> guard = dialog;
        auto out = zp::test::start(m_host->showDialog(dialog, dismissible));
        QSignalSpy pageClicks(m_pageButton, &QPushButton::clicked);
        // Read while the dialog is open, since the dialog may be gone after the input. With a 300
        // x 200 dialog centred in 800 x 600, its top left corner is (250, 200), so (5, 5) is
        // outside and the inside click lands on (252, 202).
        QWidget *layer = dialog->parentWidget();
        if (input == QStringLiteral("outside"))
            QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
        else if (input == QStringLiteral("inside"))
            QTest::mouseClick(layer, Qt::LeftButton, {},
                              dialog->geometry().topLeft() + QPoint(2, 2));
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        QFETCH(bool, closes);
        QCOMPARE(out->value.has_value(), closes);
        QCOMPARE(m_host->count(), closes ? 0 : 1);
        QCOMPARE(pageClicks.count(), 0); // the page below never gets the click
        if (closes) {
            QVERIFY(!out->value->isValid()); // dismissed: no result
            QVERIFY(!m_host->isVisible());
            // Polled, so a deletion that waits for the event loop also passes.
            QTRY_VERIFY(guard.isNull());
        }
    }

    void resultComesFromTheDialog()
    {
        auto *dialog = new SampleDialog;
        auto out = zp::test::start(m_host->showDialog(dialog, false));
        QVERIFY(m_host->isVisible());
        QTest::mouseClick(dialog->button, Qt::LeftButton);
        QVERIFY(out->value.has_value());
        QCOMPARE(*out->value, QVariant(true));
        QVERIFY(!DialogHost::close(m_pageButton)); // not inside a dialog
    }

    void dialogsStack()
    {
        // Neither call names dismissible, so the Escape below also checks that dialogs can be
        // dismissed by default.
        auto *first = new SampleDialog;
        auto *second = new SampleDialog;
        auto firstOut = zp::test::start(m_host->showDialog(first));
        auto secondOut = zp::test::start(m_host->showDialog(second));
        QCOMPARE(m_host->topDialog(), second);
        QTest::keyClick(second, Qt::Key_Escape);
        QVERIFY(secondOut->value.has_value());
        QVERIFY(!firstOut->value.has_value());
        QCOMPARE(m_host->topDialog(), first);
        // The second dialog has already left the stack, so this result must go to the first one's
        // task.
        QVERIFY(m_host->closeTop(QStringLiteral("done")));
        QCOMPARE(*firstOut->value, QVariant(QStringLiteral("done")));
    }

    void dialogIsCentredAndKeepsItsMargin_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("hint");
        QTest::addColumn<QRect>("expected");
        // Centred: x = (800 - 540) / 2 = 130 and y = (600 - 300) / 2 = 150. A side that does not
        // fit shrinks to leave 24 px at both ends: 500 - 48 = 452 wide, or 200 - 48 = 152 high.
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
        // Only the centre is compared, because a dialog that was squeezed before may have room to
        // grow now.
        QCOMPARE(dialog->geometry().center(), QRect(QPoint(), window + QSize(100, 100)).center());
    }

    void focusStaysInsideTheDialog()
    {
        auto *other = new QPushButton(QStringLiteral("Other"), m_window.get());
        other->setGeometry(0, 0, 10, 10);
        // A child added after its window was shown stays hidden until show() is called, and a
        // hidden widget cannot take the focus.
        other->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        other->setFocus();
        QCOMPARE(QApplication::focusWidget(), other);
        auto *dialog = new SampleDialog;
        auto out = zp::test::start(m_host->showDialog(dialog));
        QCOMPARE(QApplication::focusWidget(), dialog->button);
        other->setFocus(); // Tab or a click would do the same
        // No waiting here: the host must bring the focus back before setFocus() returns to the
        // test.
        QCOMPARE(QApplication::focusWidget(), dialog->button);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(out->value.has_value());
    }

    void hostIsClosedWithOpenDialogs()
    {
        auto out = zp::test::start(m_host->showDialog(new SampleDialog));
        // The outcome outlives the window, so it can still be read. A caller awaiting the dialog
        // must be resumed with an empty result and not left hanging. The reset in cleanup() then
        // finds nothing to delete.
        m_window.reset();
        QVERIFY(out->value.has_value());
        QVERIFY(!out->value->isValid());
    }

private:
    std::unique_ptr<QWidget> m_window;
    QPushButton *m_pageButton = nullptr;
    DialogHost *m_host = nullptr;
};

QTEST_MAIN(TestDialogHost)
#include "test_dialog_host.moc"
