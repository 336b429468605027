#include "papers_fixtures.h"
#include "task_outcome.h"

#include "recording_launcher.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zp;

namespace {

using zp::test::RecordingLauncher;
using zp::test::start;

// The texts of the elements with this tag, in order.
QStringList elements(const QString &html, const QString &tag)
{
    QStringList out;
    const QRegularExpression re(QStringLiteral("<%1[^>]*>(.*?)</%1>").arg(tag),
                                QRegularExpression::DotMatchesEverythingOption);
    for (auto it = re.globalMatch(html); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

// True when every needle occurs, in this order.
bool inOrder(const QString &html, const QStringList &needles)
{
    qsizetype from = 0;
    for (const QString &needle : needles) {
        const qsizetype at = html.indexOf(needle, from);
        if (at < 0) {
            qWarning("missing or out of order: %s", qPrintable(needle));
            return false;
        }
        from = at + needle.size();
    }
    return true;
}

const QString kHeaderLine =
    QStringLiteral("Practice paper &mdash; Zorim Pelvar Skill Test &amp; Interview");

} // namespace

class TestPrintPaper : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void escape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("every special character")
            << QStringLiteral("&<>\"'") << QStringLiteral("&amp;&lt;&gt;&quot;&#39;");
        QTest::newRow("ampersand first: an entity stays visible")
            << QStringLiteral("&lt;") << QStringLiteral("&amp;lt;");
        QTest::newRow("tag") << QStringLiteral("<script>x</script>")
                             << QStringLiteral("&lt;script&gt;x&lt;/script&gt;");
        QTest::newRow("plain") << QStringLiteral("\u0928\u0947\u092A\u093E\u0932 1")
                               << QStringLiteral("\u0928\u0947\u092A\u093E\u0932 1");
    }
    void escape()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(paper::esc(text), expected);
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("colon, slash and space runs")
            << QStringLiteral("Officer  Level 5: Paper/1")
            << QStringLiteral("Officer_Level_5__Paper_1.html");
        QTest::newRow("empty") << QString() << QStringLiteral("Exam.html");
        QTest::newRow("only spaces") << QStringLiteral("   ") << QStringLiteral("Exam.html");
        QTest::newRow("interview record")
            << QStringLiteral("Mock_interview_12") << QStringLiteral("Mock_interview_12.html");
        QTest::newRow("tab becomes one underscore")
            << QStringLiteral("a\tb") << QStringLiteral("a_b.html");
        QTest::newRow("typing paper") << QStringLiteral("Nepali_typing_Passage 4")
                                      << QStringLiteral("Nepali_typing_Passage_4.html");
        // Windows' device names are never a paper's file.
        QTest::newRow("device name") << QStringLiteral("Aux") << QStringLiteral("_Aux.html");
        QTest::newRow("port name") << QStringLiteral("com1") << QStringLiteral("_com1.html");
        QTest::newRow("a name that only starts like one")
            << QStringLiteral("Console") << QStringLiteral("Console.html");
        QTest::newRow("devanagari")
            << QStringLiteral("\u0928\u093e\u092f\u092c \u0938\u0941\u092c\u094d\u092c\u093e")
            << QStringLiteral("\u0928\u093e\u092f\u092c_\u0938\u0941\u092c\u094d\u092c\u093e.html");
    }
    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QCOMPARE(paper::fileName(name), file);
    }

    void bandRanges_data()
    {
        QTest::addColumn<double>("min");
        QTest::addColumn<std::optional<double>>("max");
        QTest::addColumn<QString>("expected");
        QTest::newRow("from zero")
            << 0.0 << std::optional<double>(20) << QStringLiteral("Under 20");
        QTest::newRow("closed") << 20.0 << std::optional<double>(30)
                                << QStringLiteral("20 or more and under 30");
        QTest::newRow("open") << 30.0 << std::optional<double>() << QStringLiteral("30 or more");
        QTest::newRow("from zero without maximum")
            << 0.0 << std::optional<double>() << QStringLiteral("Under \u2014");
        QTest::newRow("fractions") << 22.5 << std::optional<double>(27.25)
                                   << QStringLiteral("22.5 or more and under 27.3");
    }
    void bandRanges()
    {
        QFETCH(double, min);
        QFETCH(std::optional<double>, max);
        QFETCH(QString, expected);
        QCOMPARE(paper::bandRange({min, max, 0}), expected);
    }

    void pageFrame()
    {
        const QString html = practicalPaperHtml(practicalSet());
        QVERIFY(html.startsWith(QStringLiteral("<!doctype html>")));
        QVERIFY(inOrder(
            html,
            {QStringLiteral("<html lang=\"en\">"), QStringLiteral("<meta charset=\"utf-8\">"),
             QStringLiteral("<title>Computer Operator - Set 3</title>"), QStringLiteral("<style>"),
             QStringLiteral("<div class=\"bar noprint\"><span>Computer Operator - Set 3</span>"),
             QStringLiteral("onclick=\"window.print()\">Print or save as PDF</button>"),
             QStringLiteral("<span>Ctrl + P</span>"), QStringLiteral("<div class=\"page\">"),
             kHeaderLine}));
        for (const char *rule :
             {"size: A4; margin: 18mm 16mm", "@media print { .noprint { display: none",
              "\"Segoe UI\", \"Noto Sans\", \"Nirmala UI\", Arial, sans-serif; font-size: 12pt; "
              "line-height: 1.5; color: #111",
              "max-width: 190mm", "background: #1e293b", "background: #38bdf8",
              "h1 { font-size: 17pt; text-align: center", "border-bottom: 1.5px solid",
              "text-transform: uppercase", "border-collapse: collapse", "padding: 2mm 3mm",
              "th { background: #eee", "page-break-inside: avoid", "white-space: nowrap",
              "\"Times New Roman\", \"Mangal\", \"Noto Serif Devanagari\", serif",
              ".small { font-size: 10pt; color: #333"})
            QVERIFY2(html.contains(QLatin1String(rule)), rule);
    }

    void practicalPaper()
    {
        const QString html = practicalPaperHtml(practicalSet());
        QVERIFY(inOrder(
            html,
            {QStringLiteral("<h1>Computer Skill Test \u2014 Practical</h1>"),
             QStringLiteral("<p class=\"sub\">Computer Operator \u00B7 Set 3</p>"),
             QStringLiteral("<b>Time:</b> 90 minutes"),
             QStringLiteral("<b>Full marks:</b> 50"),
             QStringLiteral("<b>Questions:</b> 2"),
             QStringLiteral("<table class=\"candidate\">"),
             QStringLiteral("Name of candidate:"),
             QStringLiteral("Roll / symbol no.:"),
             QStringLiteral("Date:"),
             QStringLiteral("Signature:"),
             QStringLiteral("<h2>Instructions to candidates</h2>"),
             QStringLiteral(
                 "<li>Attempt all the tasks. The marks of each task are given in brackets.</li>"),
             QStringLiteral("<li>Work in the programs named in each task. The screen is recorded "
                            "while you work.</li>"),
             QStringLiteral("<li>Save your files in the folder you were given; do not rename the "
                            "starter files.</li>"),
             QStringLiteral("<li>Keep an eye on the timer: the test ends automatically when the "
                            "time is over.</li>"),
             QStringLiteral("<p class=\"small\">Office basics &amp; more</p>"),
             QStringLiteral("<h2>Tasks</h2>"),
             QStringLiteral("<div class=\"num\">1.</div>"),
             QStringLiteral("Type the letter.<br>Save it as Letter.docx"),
             QStringLiteral("<div class=\"tag\">Word &middot; Letter</div>"),
             QStringLiteral("[2.5]"),
             QStringLiteral("<div class=\"num\">2.</div>"),
             QStringLiteral("<div class=\"tag\">access</div>"),
             QStringLiteral("[10]"),
             QStringLiteral("<h2>Files provided</h2>"),
             QStringLiteral("<li>Sales.xlsx</li>"),
             QStringLiteral("<li>Letter.docx</li>")}));
        QCOMPARE(elements(html, QStringLiteral("li")).size(), 6);
    }

    void practicalPaperLeavesOutEmptySections()
    {
        SetDetail set = practicalSet();
        set.description.clear();
        set.assets.clear();
        set.timeLimitSeconds = 100;
        const QString html = practicalPaperHtml(set);
        QVERIFY(!html.contains(QStringLiteral("<p class=\"small\">")));
        QVERIFY(!html.contains(QStringLiteral("Files provided")));
        QVERIFY(html.contains(QStringLiteral("<b>Time:</b> 1.7 minutes")));
    }

    void hostileTextIsEscapedEverywhere()
    {
        SetDetail set = practicalSet();
        set.postName = QStringLiteral("</title><script>alert(1)</script>");
        set.title = QStringLiteral("</html><b onmouseover='x'>");
        set.description = QStringLiteral("<img src=x onerror=alert(2)>");
        set.tasks[0].category = QStringLiteral("<i>cat</i>");
        set.tasks[0].title = QStringLiteral("\"quoted\"");
        set.tasks[0].instructions = QStringLiteral("<script>x()</script>\n%1 %2");
        set.assets[0].filename = QStringLiteral("<a href=x>f</a>");
        const QString html = practicalPaperHtml(set);
        for (const char *raw :
             {"<script", "</html><b", "<img", "<i>cat", "<a href", "onmouseover='"})
            QVERIFY2(!html.contains(QLatin1String(raw)), raw);
        QVERIFY(
            html.contains(QStringLiteral("&lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt;")));
        QVERIFY(html.contains(QStringLiteral("&lt;script&gt;x()&lt;/script&gt;<br>%1 %2")));
        QVERIFY(html.contains(QStringLiteral("&quot;quoted&quot;")));
        QCOMPARE(html.count(QStringLiteral("</html>")), 1);
    }

    void typingPaper_data()
    {
        QTest::addColumn<TypingLanguage>("language");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("instructions");
        QTest::newRow("english") << TypingLanguage::english << QStringLiteral("English") << 3;
        QTest::newRow("nepali") << TypingLanguage::nepali << QStringLiteral("Nepali") << 4;
    }
    void typingPaper()
    {
        QFETCH(TypingLanguage, language);
        QFETCH(QString, label);
        QFETCH(int, instructions);
        TypingSetDetail set = typingSet(language);
        const QString html = typingPaperHtml(set);
        QVERIFY(inOrder(
            html,
            {QStringLiteral("<title>%1 typing - Passage 4</title>").arg(label),
             QStringLiteral("<h1>%1 Typing Skill Test</h1>").arg(label),
             QStringLiteral("<p class=\"sub\">Kharidar \u00B7 Passage 4</p>"),
             QStringLiteral("<b>Time:</b> 10 minutes"), QStringLiteral("<b>Words:</b> 250"),
             QStringLiteral("<b>Full marks:</b> 10"), QStringLiteral("<table class=\"candidate\">"),
             QStringLiteral(
                 "<li>Type the text below exactly as it is written, in the time given.</li>"),
             QStringLiteral("<li>Marks are given for correct words a minute: (total words typed "
                            "\u2212 wrong words) \u00F7 10.</li>"),
             QStringLiteral(
                 "<li>A word typed without the punctuation shown in the text is not counted.</li>"),
             QStringLiteral("<h2>Text to type</h2>"), QStringLiteral("<div class=\"text\">"),
             QStringLiteral("<p>First paragraph.</p>"),
             QStringLiteral("<p>Second &lt;i&gt;one&lt;/i&gt;.</p>"),
             QStringLiteral("<h2>Marking</h2>"),
             QStringLiteral("<th>Correct words a minute</th><th>Marks</th>"),
             QStringLiteral("<tr><td>Under 20</td><td>0</td></tr>"),
             QStringLiteral("<tr><td>20 or more and under 30</td><td>5</td></tr>"),
             QStringLiteral("<tr><td>30 or more</td><td>10</td></tr>")}));
        const QStringList items = elements(html, QStringLiteral("li"));
        QCOMPARE(items.size(), instructions);
        QCOMPARE(items.contains(QStringLiteral("Type in Unicode Devanagari.")),
                 language == TypingLanguage::nepali);
        QVERIFY(!html.contains(QStringLiteral("class=\"small\">")));
    }

    void typingMinutesMatchTheFactLine()
    {
        TypingSetDetail set = typingSet(TypingLanguage::english);
        set.timeLimitSeconds = 100;
        set.maxMarks = 7.5;
        const QString html = typingPaperHtml(set);
        QVERIFY(html.contains(QStringLiteral("<b>Time:</b> 1.7 minutes")));
        QVERIFY(html.contains(QStringLiteral("\u00F7 1.7.</li>")));
        QVERIFY(html.contains(QStringLiteral("<b>Full marks:</b> 7.5")));
    }

    void interviewRecordScored()
    {
        const QString html = interviewRecordHtml(interviewRecord());
        QVERIFY(inOrder(
            html,
            {QStringLiteral("<title>Mock interview - 6 Jan 2025, 3:07 PM</title>"),
             QStringLiteral("<h1>Mock Interview \u2014 Record</h1>"),
             QStringLiteral("<p class=\"sub\">6 Jan 2025, 3:07 PM</p>"),
             QStringLiteral("<b>Answers:</b> 2"), QStringLiteral("<b>Duration:</b> 12:34"),
             QStringLiteral("<h2>Result</h2>"),
             QStringLiteral("<th>Overall</th><th>Content</th><th>Composure</th><th>Fluency</th>"),
             QStringLiteral("<td>72.5</td><td>70</td><td>\u2014</td><td>66.7</td>"),
             QStringLiteral("<p>Clear answers.</p>"), QStringLiteral("<h2>Strengths</h2>"),
             QStringLiteral("<li>Calm</li>"), QStringLiteral("<h2>To improve</h2>"),
             QStringLiteral("<li>Give examples</li>"),
             QStringLiteral("<h2>Questions and answers</h2>"),
             QStringLiteral("<span class=\"who\">Sita Sharma</span>Tell me about yourself."),
             QStringLiteral("<span class=\"who\">Candidate</span>I am a clerk."),
             QStringLiteral("<span class=\"who\">Panel</span>Why this post?"),
             QStringLiteral("<span class=\"who\">Candidate</span>To serve.")}));
        QVERIFY(!html.contains(QStringLiteral("Nothing was said.")));
        QVERIFY(!html.contains(QStringLiteral("not scored")));
    }

    void interviewRecordUnscoredAndSilent()
    {
        InterviewRecord record = interviewRecord();
        record.overallScore.reset();
        record.durationSeconds.reset();
        record.transcript.clear();
        const QString html = interviewRecordHtml(record);
        QVERIFY(inOrder(html, {QStringLiteral("<b>Answers:</b> 0"),
                               QStringLiteral("<p>This interview was not scored.</p>"),
                               QStringLiteral("<h2>Questions and answers</h2>"),
                               QStringLiteral("<p>Nothing was said.</p>")}));
        for (const char *absent : {"Duration:", "<h2>Result</h2>", "Clear answers.", "Strengths",
                                   "To improve", "<th>Overall"})
            QVERIFY2(!html.contains(QLatin1String(absent)), absent);
    }

    void interviewRecordLeavesOutEmptyResultParts()
    {
        InterviewRecord record = interviewRecord();
        record.metrics = Json{{"summary", ""}, {"strengths", Json::array()}};
        const QString html = interviewRecordHtml(record);
        QVERIFY(html.contains(QStringLiteral("<h2>Result</h2>")));
        QVERIFY(!html.contains(QStringLiteral("<p></p>")));
        QVERIFY(!html.contains(QStringLiteral("Strengths")));
        QVERIFY(!html.contains(QStringLiteral("To improve")));
    }

    void interviewRecordWithBadSummaryFailsToTheCaller()
    {
        InterviewRecord record = interviewRecord();
        record.metrics["summary"] = 3;
        QVERIFY_THROWS_EXCEPTION(JsonParseError, (void)interviewRecordHtml(record));
    }

    void printerWritesAndOpens()
    {
        QTemporaryDir temp;
        RecordingLauncher launcher;
        BrowserPaperPrinter printer(launcher, [&] { return temp.path(); });
        const QString html = QStringLiteral("<p>\u0928\u0947\u092A\u093E\u0932\u0940</p>");
        auto first =
            start(printer.show(QStringLiteral("Officer  Level 5: Paper/1"), QStringLiteral("old")));
        QTRY_VERIFY(first->done);
        auto second = start(printer.show(QStringLiteral("Officer  Level 5: Paper/1"), html));
        QTRY_VERIFY(second->done);
        QVERIFY(!first->error && !second->error);

        const QString folder = temp.filePath(QStringLiteral("mavrel_print"));
        const QString path = folder + QStringLiteral("/Officer_Level_5__Paper_1.html");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), html); // replaced, as UTF-8
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 QStringList{QStringLiteral("Officer_Level_5__Paper_1.html")});
        QCOMPARE(QFileInfo(folder).permissions() & QFile::Permissions(0x0077),
                 QFile::Permissions());

        QCOMPARE(launcher.starts.size(), 2);
        QCOMPARE(launcher.starts[1].program, QStringLiteral("xdg-open"));
        QCOMPARE(launcher.starts[1].arguments,
                 QStringList{QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath())
                                 .toString(QUrl::FullyEncoded)});
    }

    void printerFailuresReachTheCaller()
    {
        QTemporaryDir temp;
        // A file where the folder should be.
        QFile blocker(temp.filePath(QStringLiteral("mavrel_print")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        RecordingLauncher launcher;
        BrowserPaperPrinter printer(launcher, [&] { return temp.path(); });
        auto folder = start(printer.show(QStringLiteral("x"), QStringLiteral("y")));
        QTRY_VERIFY(folder->done);
        QVERIFY_THROWS_EXCEPTION(OpenError, std::rethrow_exception(folder->error));

        QTemporaryDir other;
        BrowserPaperPrinter opener(launcher, [&] { return other.path(); });
        launcher.failWith = QStringLiteral("Could not start xdg-open: gone");
        auto started = start(opener.show(QStringLiteral("x"), QStringLiteral("y")));
        QTRY_VERIFY(started->done);
        try {
            std::rethrow_exception(started->error);
        } catch (const OpenError &error) {
            QCOMPARE(error.message(), launcher.failWith);
        }
        // The page stays written even though the browser did not start.
        QVERIFY(QFile::exists(other.filePath(QStringLiteral("mavrel_print/x.html"))));
        QVERIFY(launcher.starts.isEmpty());

        // Started, but the opener reports that no browser took the page.
        launcher.failWith.clear();
        launcher.outcome = OpenerOutcome::failed;
        auto refused = start(opener.show(QStringLiteral("x"), QStringLiteral("y")));
        QTRY_VERIFY(refused->done);
        QCOMPARE(refused->messageOf<OpenError>(), QStringLiteral("The page could not be opened."));
        QCOMPARE(launcher.starts.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPrintPaper)
#include "test_print_paper.moc"
