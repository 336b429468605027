/*
 * Checks which paper printer the provider yields by default and that a print button uses the
 * printer of the container attached to its window.
 */
#include "kit/theme.h"
#include "recording_printer.h"
#include "services/paper_printer_provider.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace zp;

using zp::test::RecordingPrinter;

class TestPaperPrinterProvider : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void defaultsToTheBrowserPrinter()
    {
        zp::Container container;
        QVERIFY(
            std::dynamic_pointer_cast<BrowserPaperPrinter>(container.read(paperPrinterProvider)));
    }

    void buttonPrintsThroughItsWindowsContainer()
    {
        auto printer = std::make_shared<RecordingPrinter>();
        std::vector<zp::Override> overrides;
        // The explicit conversion gives the override the interface pointer type, while printer
        // keeps the recording type for the checks below.
        overrides.push_back(
            paperPrinterProvider.overrideWithValue(std::shared_ptr<PaperPrinter>(printer)));
        zp::Container container(std::move(overrides));
        QWidget window;
        // The button is given only its parent window, so the attached container is its way to the
        // recording printer.
        container.attach(&window);
        PrintButton *button = makePrintButton(
            QStringLiteral("Practical set 3"), [] { return QStringLiteral("<p>paper</p>"); },
            QStringLiteral("Print paper"), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The spy must exist before the click, or an early result would be lost.
        QSignalSpy finished(button, &PrintButton::printFinished);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(finished.at(0).at(0).toBool());
        // The printer received the title and the HTML that the callback returned.
        QCOMPARE(printer->shown,
                 QStringList({QStringLiteral("Practical set 3"), QStringLiteral("<p>paper</p>")}));
    }
};

QTEST_MAIN(TestPaperPrinterProvider)
#include "test_paper_printer_provider.moc"
