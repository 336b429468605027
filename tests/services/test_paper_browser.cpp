/*
 * Writes generated paper HTML to a temporary folder and loads it in headless chromium, then judges
 * what the browser made of it. One test reads back the serialised DOM to see that markup inside
 * set texts was escaped; the other takes a screenshot and samples its pixels. Both go through the
 * same two helpers: writePaper stores the page, then run starts the browser on it and waits for
 * its exit. The temporary folder is shared by the pages, the browser profile and the screenshot.
 */
#include "papers_fixtures.h"

#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace zp;

// Renders written papers in a real browser: the page must look like a paper and backend text
// must stay text.
class TestPaperBrowser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Without chromium the whole case is skipped, so both tests can rely on m_chromium being set.
    void initTestCase()
    {
        m_chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (m_chromium.isEmpty())
            QSKIP("chromium is not installed: no browser to render the papers");
        QVERIFY(m_dir.isValid());
    }
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void hostileTextIsShownAsText()
    {
        SetDetail set = practicalSet();
        // Each of the three fields tries another way out of the text: a script element, an early
        // end of the document with an image error handler, and closing tags followed by a new
        // heading.
        set.title = QStringLiteral("<script>document.body.setAttribute('data-pwned','1')</script>");
        set.description = QStringLiteral("</html><img src=x onerror=\"document.title='PWNED'\">");
        set.tasks[0].instructions =
            QStringLiteral("</div></body></html><h1 id=\"injected\">x</h1>");
        const QString path = writePaper(QStringLiteral("hostile"), practicalPaperHtml(set));

        // The DOM is printed after the page has loaded, so a script or handler that ran would have
        // left its mark in it.
        const QString dom =
            run({QStringLiteral("--dump-dom"), QUrl::fromLocalFile(path).toString()});
        // This check comes first because the negative checks below would also pass on empty
        // output.
        QVERIFY2(dom.contains(QStringLiteral("<div class=\"page\">")), qPrintable(dom.left(400)));
        QVERIFY(!dom.contains(QStringLiteral("data-pwned=\"1\"")));
        QVERIFY(!dom.contains(QStringLiteral("PWNED</title>")));
        QVERIFY(!dom.contains(QStringLiteral("<img")));
        QVERIFY(!dom.contains(QStringLiteral("<h1 id=\"injected\">")));
        // A serialised text node has its angle brackets as entities but keeps plain quotes, hence
        // the mixed form of the expected string.
        QVERIFY(dom.contains(QStringLiteral("&lt;h1 id=\"injected\"&gt;")));
        // This holds for the whole page, so a script element added to the paper itself would fail
        // here too.
        QVERIFY(!dom.contains(QStringLiteral("<script")));
        // The text itself is there, and what follows the fake end of the page still renders.
        QVERIFY(dom.contains(QStringLiteral("&lt;script&gt;document.body.setAttribute")));
        QVERIFY(dom.contains(QStringLiteral("&lt;/html&gt;&lt;img src=x")));
        QVERIFY(dom.contains(QStringLiteral("<h2>Files provided</h2>")));
    }

    void paperRendersWithItsBarAndSheet()
    {
        const QString path = writePaper(QStringLiteral("typing"),
                                        typingPaperHtml(typingSet(TypingLanguage::nepali)));
        const QString shot = m_dir.filePath(QStringLiteral("typing.png"));
        run({QStringLiteral("--screenshot=") + shot, QStringLiteral("--window-size=900,1200"),
             QUrl::fromLocalFile(path).toString()});
        QImage image(shot);
        QVERIFY2(!image.isNull(), "no screenshot was written");
        QCOMPARE(image.size(), QSize(900, 1200));
        // The on-screen bar at the top, the white sheet below it.
        QCOMPARE(QColor(image.pixel(3, 3)), QColor(0x1e, 0x29, 0x3b));
        QCOMPARE(QColor(image.pixel(3, 600)), QColor(Qt::white));
        // Some dark text on the sheet.
        int dark = 0;
        // Every second pixel in both directions is read: 270 rows of 450, or 121500 samples.
        // Starting at row 60 is meant to leave out the dark bar, which would otherwise count as
        // text.
        for (int y = 60; y < 600; y += 2)
            for (int x = 0; x < 900; x += 2)
                dark += qGray(image.pixel(x, y)) < 100;
        QVERIFY2(dark > 500, qPrintable(QString::number(dark)));
        // When this variable names a folder, the picture is kept there, since m_dir is deleted
        // with the test object.
        const QString keep = qEnvironmentVariable("ZP_SCREENSHOT_DIR");
        if (!keep.isEmpty() && QDir().mkpath(keep))
            image.save(keep + QStringLiteral("/paper_typing.png"));
    }

private:
    // The file is closed when the function returns, so the page is complete on disk before the
    // browser opens it.
    QString writePaper(const QString &name, const QString &html)
    {
        const QString path = m_dir.filePath(name + QStringLiteral(".html"));
        QFile file(path);
        // QVERIFY can't be used in a function that returns a value, so the helper aborts the run
        // instead.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the paper");
        file.write(html.toUtf8());
        return path;
    }

    // Runs headless chromium and returns its standard output.
    QString run(const QStringList &arguments)
    {
        QProcess browser;
        // A profile inside the temporary folder keeps the run apart from the user's own browser
        // data.
        QStringList all{QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                        QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                        QStringLiteral("--user-data-dir=") +
                            m_dir.filePath(QStringLiteral("profile"))};
        all << arguments;
        // Browser messages on standard error must not mix with the DOM that is read from standard
        // output.
        browser.setProcessChannelMode(QProcess::SeparateChannels);
        // The spy is connected before the start so that a quick exit is not missed. A browser that
        // can't be started never emits finished and ends in the qFatal below after 90 seconds.
        QSignalSpy finished(&browser, &QProcess::finished);
        browser.start(m_chromium, all);
        if (!finished.wait(90000))
            qFatal("chromium did not finish");
        return QString::fromUtf8(browser.readAllStandardOutput());
    }

    QString m_chromium;
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestPaperBrowser)
#include "test_paper_browser.moc"
