// The development backend's dates, grading and starter files: dates counted from its clock, one
// set of dates for a post wherever it shows, grading paced through its stages, a result that adds
// up, and starter files that the office suite opens.
#include "api_fixture.h"
#include "office_files.h"
#include "routes_practical.h"
#include "task_outcome.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace zp;
using zp::test::ApiBackend;
using zp::test::finish;
using namespace Qt::StringLiterals;

// The tests share only m_dir, which lives as long as this object. Those that need a backend build
// their own ApiBackend, so accounts, attempts and clock changes do not pass from one test to the
// next, while files written to m_dir stay there for later tests and rows.
class TestBackendRecords : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString recording()
    {
        // The name is fixed, so each call writes the same file again. The content is plain text:
        // the grading tests rely only on a file being uploaded, not on a film that can be played.
        const QString path = m_dir.filePath(u"set3.mp4"_s);
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write("not really a film");
        return path;
    }

private Q_SLOTS:
    // Qt Test runs init() before each test and data row. The pattern matches any message, so a
    // single warning from Qt or the backend fails the test that caused it.
    void init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }

    void datesFollowTheClock_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::newRow("winter") << QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);
        QTest::newRow("a year on, late in the day")
            << QDateTime(QDate(2027, 8, 30), QTime(23, 30), Qt::UTC);
    }
    void datesFollowTheClock()
    {
        QFETCH(QDateTime, now);
        ApiBackend b;
        b.clock.setNow(now);
        // The store asks b.clock for the time through this function instead of its usual clock. It
        // holds b by reference, which works because b lives to the end of the test, and it is set
        // before signIn() so that the session also starts in the test's time.
        b.store.setClock([&b] { return b.clock.now(); });
        QVERIFY(b.signIn());
        // The day is taken in UTC on purpose. In the second row it is 23:30 UTC on 30 August,
        // which is already 31 August in a zone ahead of UTC, so a local date would put each
        // expected day off by one.
        const QDate today = now.toUTC().date();
        // With the winter row today is 5 January 2026 and the test falls on 17 January; with the
        // other it is 30 August 2027 and 11 September. Fixed dates in the seed data could not meet
        // both.
        const QDate test = today.addDays(12);

        // The catalogue's list, the post page and the dashboard name the same day.
        const QList<CatalogPost> posts = finish(b.api().catalogPosts());
        // Post 12 is picked by its id because the order of the list is not part of this check. The
        // iterator has to be compared with end() before it is read.
        const auto listed = std::find_if(posts.begin(), posts.end(),
                                         [](const CatalogPost &p) { return p.id == 12; });
        QVERIFY(listed != posts.end());
        QCOMPARE(listed->computerTestDate, std::optional(test));
        QCOMPARE(finish(b.api().catalogPost(12)).computerTestDate, std::optional(test));
        const Dashboard d = finish(b.api().dashboard());
        // A failed QVERIFY returns from the test, so first() below is not reached on an empty
        // list.
        QVERIFY(!d.upcoming.isEmpty());
        QCOMPARE(d.upcoming.first().kind, ExamKind::computer);
        QCOMPARE(d.upcoming.first().date, test);
        QCOMPARE(d.upcoming.first().daysUntil, 12);
        QVERIFY(!d.upcoming.first().running);
        // Comparing each entry with the one before it proves the whole list is in date order; two
        // exams on one day are allowed.
        for (qsizetype i = 1; i < d.upcoming.size(); ++i)
            QVERIFY(d.upcoming[i - 1].date <= d.upcoming[i].date);
        // Both rows expect the same 40 days, as they do the 12 above, so the count has to move
        // with the clock.
        QCOMPARE(d.activePost()->daysLeft, std::optional<qint64>(40));

        // The seeded history is days before today, never after it.
        QVERIFY(!d.recent.isEmpty());
        for (const RecentActivity &r : d.recent)
            QVERIFY(r.at.toUTC().date() < today);
        for (const InterviewRecord &r : finish(b.api().interviewSessions()))
            QVERIFY(r.startedAt.toUTC().date() < today);
        // Recent activity is newest first and holds the marked interview with its own score.
        for (qsizetype i = 1; i < d.recent.size(); ++i)
            QVERIFY(d.recent[i - 1].at >= d.recent[i].at);
        // The interview is found by its kind, not its place, since the seed may hold newer
        // activity of other kinds. It has to carry 51, and no attempt id, as there is no practical
        // attempt behind it.
        const auto interview =
            std::find_if(d.recent.cbegin(), d.recent.cend(),
                         [](const RecentActivity &r) { return r.kind == u"interview"_s; });
        QVERIFY(interview != d.recent.cend());
        QCOMPARE(interview->score, std::optional<double>(51));
        QVERIFY(!interview->attemptId);

        // A new attempt is dated by the clock.
        const PracticalAttempt made =
            finish(b.api().evaluatePractical(dev::PracticalRoutes::kOpenSet, 60, recording()));
        // The times must match exactly, which works only because the test's clock does not run on
        // during the calls.
        QCOMPARE(made.createdAt->toUTC(), now.toUTC());
    }

    // Paced grading goes through the stages the records carry, in order, in under a minute of
    // the backend's clock; the result's tasks add up to its score.
    void gradingRunsThroughItsStages()
    {
        ApiBackend b;
        QVERIFY(b.signIn());
        const qint64 sent = 215; // 3 min 35 s
        const PracticalAttempt made =
            finish(b.api().evaluatePractical(dev::PracticalRoutes::kOpenSet, sent, recording()));
        QCOMPARE(made.status, u"processing"_s);
        QStringList stages;
        // now is replaced on each fetch, while made keeps the id to ask for and the creation time
        // that the duration is measured from.
        PracticalAttempt now = made;
        // Each turn fetches first and moves the clock two seconds after, so the stage at second 0
        // is seen as well. The limit of 120 allows at most 61 fetches, so grading that never
        // completes ends in a failed check and not in an endless loop.
        for (int second = 0; second <= 120 && !now.isCompleted(); second += 2) {
            now = finish(b.api().attempt(made.id));
            // A stage is noted only when it differs from the last one: queued, queued, uploading
            // gives queued, uploading. A stage that came back later would be added again and break
            // the comparison below. Fetches without progress add nothing.
            if (now.progress && (stages.isEmpty() || stages.last() != now.progress->stage))
                stages.append(now.progress->stage);
            b.clock.advance(std::chrono::seconds(2));
        }
        QCOMPARE(stages, (QStringList{u"queued"_s, u"uploading"_s, u"preparing"_s, u"grading"_s,
                                      u"rechecking"_s, u"scoring"_s}));
        QVERIFY(now.isCompleted());
        // Both times come from the backend, so this counts seconds of its clock, not of the test
        // run. evaluatedAt may be read here because the attempt was just found completed.
        const qint64 took = made.createdAt->secsTo(*now.evaluatedAt);
        QVERIFY2(took >= 20 && took <= 90, qPrintable(QString::number(took)));

        double sum = 0.0;
        double max = 0.0;
        std::optional<QString> lastEnd;
        for (const SubtaskResult &task : now.analytics) {
            sum += task.pointsAwarded;
            max += task.maxPoints;
            // The tasks the recording reached end within it; the others were never begun.
            if (!task.endTime)
                continue;
            // The times are text of fixed width, hours, minutes and seconds, so comparing them as
            // strings orders them as times: 00:03:09 comes before 00:03:35, which is the 215
            // seconds sent.
            QVERIFY2(*task.endTime <= u"00:03:35"_s, qPrintable(*task.endTime));
            lastEnd = task.endTime;
        }
        QCOMPARE(now.score, std::optional(sum));
        QCOMPARE(double(now.maxScore), max);
        QCOMPARE(now.timeTakenSeconds, sent);
        // lastEnd holds the end of the last task in list order that was begun. It must equal the
        // length of the recording, so the begun tasks fill it to its end with no gap left over.
        QCOMPARE(lastEnd, std::optional(u"00:03:35"_s));
        // The set page's tasks are the result's, and their marks the set's total.
        const SetDetail set = finish(b.api().setDetail(dev::PracticalRoutes::kOpenSet));
        double setTotal = 0.0;
        for (const SetTask &t : set.tasks)
            setTotal += t.maxPoints;
        QCOMPARE(setTotal, double(set.maxScore));
        // Tasks the recording never reached still have an entry in the result, so the two lists
        // are of equal length even for a short recording.
        QCOMPARE(set.tasks.size(), now.analytics.size());
    }

    // With instantGrading the number of fetches decides the status, not the time: the clock is not
    // moved here. The first fetch still says processing, so a client sees the waiting state once
    // before the result.
    void instantGradingEndsOnTheSecondFetch()
    {
        ApiBackend b;
        b.store.instantGrading = true;
        QVERIFY(b.signIn());
        const PracticalAttempt made =
            finish(b.api().evaluatePractical(dev::PracticalRoutes::kOpenSet, 60, recording()));
        QCOMPARE(finish(b.api().attempt(made.id)).status, u"processing"_s);
        QCOMPARE(finish(b.api().attempt(made.id)).status, u"completed"_s);
    }

    // Every seeded figure follows from the marks it stands on.
    void seededMarksAgree()
    {
        // The seed data is read straight from the store, with no server or client between, so the
        // figures are checked as they are stored.
        const dev::SeedStore store;
        const char *const criteria[] = {"relevance", "knowledge", "clarity", "expression"};
        // Checks one record in both directions. A criterion's total is the mean over the answers
        // times 10, so marks of 6 and 7 give 65. The list must not be empty, since the mean
        // divides by its size. A failed QCOMPARE returns only from this lambda; the loops that
        // call it go on to the next record.
        const auto checkAnswers = [&](const dev::Json &answers, const dev::Json &totals) {
            for (const char *c : criteria) {
                double sum = 0.0;
                for (const dev::Json &a : answers)
                    sum += a.at(c).get<double>();
                QCOMPARE(totals.at(c).get<double>(), sum / double(answers.size()) * 10.0);
            }
            for (const dev::Json &a : answers) {
                double marks = 0.0;
                for (const char *c : criteria)
                    marks += a.at(c).get<double>();
                // An answer's score is the mean of its four criteria times 10: marks of 6, 7, 5
                // and 8 add up to 26 and give 65. The 4.0 has to follow the length of criteria.
                QCOMPARE(a.at("score").get<double>(), marks / 4.0 * 10.0);
            }
        };
        for (const dev::Json &r : store.catalog.interviews) {
            // An interview without marks holds metrics as null, so the key can be read in each
            // record. Discussions leave the key out instead, which is why the loop below asks
            // contains().
            if (!r.at("metrics").is_null())
                checkAnswers(r.at("metrics").at("reviews"), r.at("metrics").at("criteria"));
        }
        for (const dev::Json &r : store.catalog.discussions) {
            if (r.contains("metrics"))
                checkAnswers(r.at("metrics").at("contributions"), r.at("metrics").at("criteria"));
        }
        static const QRegularExpression space(u"\\s+"_s);
        for (const dev::Json &set : store.catalog.typingSets) {
            QString text;
            // The space keeps the last word of a paragraph apart from the first of the next: "a b"
            // and "c d" count as four words, not three. SkipEmptyParts drops the empty piece after
            // the final space.
            for (const dev::Json &p : set.at("paragraphs"))
                text += QString::fromStdString(p.get<std::string>()) + u' ';
            QCOMPARE(set.at("word_count").get<qsizetype>(),
                     text.split(space, Qt::SkipEmptyParts).size());
            QCOMPARE(set.at("max_marks").get<double>(), 2.5); // as the typing tab reads them
            for (const dev::Json &band : set.at("bands"))
                QVERIFY(band.at("marks").get<double>() <= 2.5);
        }
        for (const dev::Json &set : store.catalog.practicalSets) {
            double total = 0.0;
            for (const dev::Json &t : set.at("tasks")) {
                total += t.at("max_points").get<double>();
                // No task may award more than it is worth, and below the tasks' maximum marks have
                // to add up to the set's own maximum.
                QVERIFY(t.at("awarded").get<double>() <= t.at("max_points").get<double>());
            }
            QCOMPARE(total, set.at("max_score").get<double>());
        }
    }

    // Each starter file is a whole zip archive of its kind, and the office suite opens it.
    void starterFilesAreDocuments_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mainPart");
        QTest::addColumn<QString>("module"); // the office suite's program for the kind
        QTest::newRow("letter") << u"letter.docx"_s << u"word/document.xml"_s << u"libswlo.so"_s;
        QTest::newRow("sheet") << u"marks.xlsx"_s << u"xl/workbook.xml"_s << u"libsclo.so"_s;
        QTest::newRow("slides") << u"slides.pptx"_s << u"ppt/presentation.xml"_s << u"libsdlo.so"_s;
    }
    void starterFilesAreDocuments()
    {
        QFETCH(QString, name);
        QFETCH(QString, mainPart);
        QFETCH(QString, module);
        const QByteArray bytes = dev::officeDocument(name);
        // Equal bytes on a second call mean that nothing which changes between calls, such as the
        // current time, gets into the archive.
        QCOMPARE(dev::officeDocument(name), bytes); // the same bytes each time
        // These four bytes are the signature that begins the first entry of a zip archive.
        QVERIFY(bytes.startsWith("PK\x03\x04"));
        // Zip keeps entry names uncompressed, so the main part's path can be searched for in the
        // raw bytes.
        QVERIFY(bytes.contains(mainPart.toUtf8()));
        const QString path = m_dir.filePath(name);
        {
            // The inner scope closes the file, so all bytes are written out before another program
            // reads it.
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QCOMPARE(out.write(bytes), bytes.size());
        }
        // An independent reader checks every entry's CRC.
        const QString python = QStandardPaths::findExecutable(u"python3"_s);
        // A skip ends the row here, so without python3 the conversion is not tried either.
        if (python.isEmpty())
            QSKIP("python3 is not installed");
        QProcess check;
        // testzip() gives the name of the first damaged entry or None, so exit code 0 means all
        // entries were read well. An archive that cannot be opened raises an exception, which also
        // ends in a non-zero code. The path is passed as an argument and needs no quoting inside
        // the script.
        check.start(python, {u"-c"_s,
                             u"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                             "sys.exit(1 if z.testzip() else 0)"_s,
                             path});
        QVERIFY(check.waitForFinished(30000));
        QCOMPARE(check.exitCode(), 0);

        const QString office = QStandardPaths::findExecutable(u"soffice"_s);
        // The suite can be installed in parts, so having soffice is not enough: the library for
        // this row's kind of document must be there too.
        if (office.isEmpty() || !QFile::exists(u"/usr/lib/libreoffice/program/"_s + module))
            QSKIP("LibreOffice's program for this kind of file is not installed");
        // A profile of its own keeps the run apart from the user's settings and from an office
        // window already open, which would otherwise take over the command.
        QTemporaryDir profile;
        QProcess convert;
        convert.setWorkingDirectory(m_dir.path());
        convert.start(office, {u"-env:UserInstallation=file://"_s + profile.path(), u"--headless"_s,
                               u"--convert-to"_s, u"pdf"_s, u"--outdir"_s, m_dir.path(), path});
        QVERIFY(convert.waitForFinished(120000));
        // The converter keeps the base name, so letter.docx becomes letter.pdf in m_dir. The row
        // is judged by that file being there and not empty, and the converter's output is shown
        // when it is not.
        const QString pdf = m_dir.filePath(QFileInfo(name).completeBaseName() + u".pdf"_s);
        QVERIFY2(QFile::exists(pdf),
                 qPrintable(QString::fromUtf8(convert.readAllStandardOutput())));
        QVERIFY(QFileInfo(pdf).size() > 0);
    }
};

QTEST_GUILESS_MAIN(TestBackendRecords)
#include "test_backend_records.moc"
