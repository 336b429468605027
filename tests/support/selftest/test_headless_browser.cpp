#include "devices.h"
#include "headless_browser.h"
#include "processes.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zp;
using namespace zp::test;
using namespace Qt::StringLiterals;

namespace {

// A button that tells whether its click came from real input, one under a cover, a file input
// that shows what it was given, and a red block to find in the picture.
const char kPage[] = R"(<!doctype html><html><body style="margin:0">
<div id="red" style="width:100px;height:100px;background:#ff0000"></div>
<button id="go" style="margin-top:1200px">Go</button><p id="said"></p>
<div style="position:relative"><button id="covered">Under</button>
<div style="position:absolute;inset:0;background:#fff"></div></div>
<input id="file" type="file"><p id="chosen"></p>
<script>
go.addEventListener('click', e => said.textContent = e.isTrusted ? 'pressed' : 'scripted');
covered.addEventListener('click', () => said.textContent = 'reached under the cover');
file.addEventListener('change', () =>
    chosen.textContent = [...file.files].map(f => f.name + ' ' + f.size).join());
</script></body></html>)";

QUrl pageUrl()
{
    return QUrl(u"data:text/html;charset=utf-8,"_s +
                QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(kPage))));
}

} // namespace

class TestHeadlessBrowser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ZP_REQUIRE_DEVICE(HeadlessBrowser::whyNot()); }
    // A process left running, a socket torn down badly: Qt says so, and that fails.
    void init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }

    void clicksFillsInAndDraws()
    {
        HeadlessBrowser browser;
        QVERIFY2(browser.start(), qPrintable(browser.error()));
        QVERIFY2(browser.open(pageUrl()), qPrintable(browser.error()));

        // Below the fold: scrolled to, pressed with the mouse, seen by the page as a person's.
        QVERIFY2(browser.click(u"#go"_s), qPrintable(browser.error()));
        QVERIFY2(browser.waitForText(u"#said"_s, u"pressed"_s), qPrintable(browser.error()));
        QVERIFY(!browser.click(u"#covered"_s));
        QVERIFY(!browser.click(u"#missing"_s));
        QCOMPARE(browser.text(u"#said"_s), std::optional<QString>(u"pressed"_s));
        QCOMPARE(browser.text(u"#missing"_s), std::nullopt);

        QTemporaryDir dir;
        QFile file(dir.filePath(u"receipt.jpg"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("12345"), 5);
        file.close();
        QVERIFY2(browser.chooseFiles(u"#file"_s, {file.fileName()}), qPrintable(browser.error()));
        QVERIFY2(browser.waitForText(u"#chosen"_s, u"receipt.jpg 5"_s),
                 qPrintable(browser.error()));

        QVERIFY(browser.evaluate(u"window.scrollTo(0, 0)"_s));
        QVERIFY(browser.waitFor(u"window.scrollY === 0"_s));
        const QImage shot = browser.screenshot();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.width() >= 400);
        QCOMPARE(shot.pixelColor(50, 50), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(150, 50), QColor(Qt::white));
    }

    void tellsWhyAPageDidNotLoad()
    {
        HeadlessBrowser browser;
        QVERIFY2(browser.start(), qPrintable(browser.error()));
        QVERIFY(!browser.open(QUrl(u"http://127.0.0.1:9/nothing"_s)));
        QVERIFY2(browser.error().contains(u"127.0.0.1:9/nothing did not load: net::ERR_"_s),
                 qPrintable(browser.error()));
        QVERIFY(!browser.evaluate(u"throw new Error('no')"_s));
        QVERIFY2(browser.error().contains(u"the page threw"_s), qPrintable(browser.error()));
    }

    // The browser, its helpers and its profile go with the driver, however far it got.
    void leavesNothingBehind_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::newRow("just started") << false;
        QTest::newRow("page open") << true;
    }
    void leavesNothingBehind()
    {
        QFETCH(bool, opened);
        QString profile;
        {
            HeadlessBrowser browser;
            QVERIFY2(browser.start(), qPrintable(browser.error()));
            profile = browser.profilePath();
            QVERIFY(QDir(profile).exists());
            QVERIFY(processesNaming(profile).contains(browser.processId()));
            if (opened)
                QVERIFY2(browser.open(pageUrl()), qPrintable(browser.error()));
        }
        QCOMPARE(processesNaming(profile), QList<qint64>());
        QVERIFY(!QDir(profile).exists());
    }
};

QTEST_GUILESS_MAIN(TestHeadlessBrowser)
#include "test_headless_browser.moc"
