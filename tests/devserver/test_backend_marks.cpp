// The development backend's marks follow from the work: typing speed over the test's length, a
// flagged attempt's marks withheld and out of every best, a live session with nothing said
// giving its credit back, a practical mark from what the attempt holds, and a discussion's
// overall from the five parts shown beside it.
#include "accounts.h"
#include "api_fixture.h"
#include "data/typing_scoring.h"
#include "features/dashboard/readiness_card.h"
#include "features/discussion/discussion_controller.h"
#include "features/interview/interview_controller.h"
#include "live_backend.h"
#include "live_marks.h"
#include "routes_practical.h"
#include "task_outcome.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace zp;
using namespace zp::test;
using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kEnglishSet = 21; // 300 s, bands under 20: 0, 20 to 30: 1.5, 30 on: 2.5

// The first `words` words of a set's passage, as typed without a slip.
QString passageWords(const dev::SeedStore &store, qint64 setId, qsizetype words)
{
    QStringList all;
    for (const dev::Json &p : store.catalog.typingSet(setId)->at("paragraphs"))
        all << QString::fromStdString(p.get<std::string>()).split(u' ', Qt::SkipEmptyParts);
    return all.mid(0, words).join(u' ');
}

const TypingSetSummary *summaryOf(const QList<TypingPostGroup> &groups, qint64 setId)
{
    for (const TypingPostGroup &g : groups)
        for (const TypingSetSummary &s : g.sets)
            if (s.id == setId)
                return &s;
    return nullptr;
}

std::optional<AreaFigure> typingFigure(const Dashboard &d)
{
    for (const AreaFigure &f : areaFigures(d.mastery, d.typing))
        if (f.key == u"typing")
            return f;
    return std::nullopt;
}

} // namespace

class TestBackendMarks : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString recording(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(u"recording.mp4"_s);
        QFile out(path);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(bytes);
        return path;
    }

    // A recording with nothing in it, as the form carries it: the client never sends one.
    static qint64 uploadEmpty(ApiBackend &b, qint64 seconds)
    {
        QNetworkAccessManager nam;
        QNetworkRequest request(b.server.url().resolved(QUrl(u"/evaluate-practical"_s)));
        request.setRawHeader("Authorization",
                             "Bearer " + b.store.openSession(dev::SeedStore::kCandidateId, u"d"_s));
        auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        const auto field = [form](const QByteArray &disposition, const QByteArray &body) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
            part.setBody(body);
            form->append(part);
        };
        field("form-data; name=\"set_id\"", QByteArray::number(dev::PracticalRoutes::kOpenSet));
        field("form-data; name=\"time_taken_seconds\"", QByteArray::number(seconds));
        QHttpPart file;
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QByteArrayLiteral("form-data; name=\"file\"; filename=\"set3_1.mp4\""));
        file.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("video/mp4"));
        form->append(file);
        std::unique_ptr<QNetworkReply> reply(nam.post(request, form));
        form->setParent(reply.get());
        QSignalSpy done(reply.get(), &QNetworkReply::finished);
        if (!done.wait(10000))
            return 0;
        const dev::Json answer = dev::Json::parse(reply->readAll().toStdString(), nullptr, false);
        return answer.is_object() ? answer.value("id", qint64(0)) : 0;
    }

private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }

    // The result's table reads "÷ 5" and the next step counts words "in the same time": the
    // speed is the correct words over the test's five minutes, however soon the candidate
    // stopped.
    void speedIsOverTheTestsLength_data()
    {
        QTest::addColumn<qsizetype>("words");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<double>("wpm");
        QTest::addColumn<double>("marks");
        QTest::newRow("7 words, stopped after 16 s") << qsizetype(7) << qint64(16) << 1.4 << 0.0;
        QTest::newRow("110 words over the whole time")
            << qsizetype(110) << qint64(300) << 22.0 << 1.5;
        QTest::newRow("150 words, done in 100 s") << qsizetype(150) << qint64(100) << 30.0 << 2.5;
    }
    void speedIsOverTheTestsLength()
    {
        QFETCH(qsizetype, words);
        QFETCH(qint64, seconds);
        QFETCH(double, wpm);
        QFETCH(double, marks);
        ApiBackend b;
        QVERIFY(b.signIn());
        const TypingAttempt attempt = finish(b.api().submitTyping(
            kEnglishSet, passageWords(b.store, kEnglishSet, words), seconds, TypingIntegrity{}));
        QCOMPARE(attempt.correctWords, qint64(words));
        QCOMPARE(attempt.timeTakenSeconds, seconds);
        QCOMPARE(attempt.correctWpm, wpm);
        QCOMPARE(attempt.marks, marks);
        QCOMPARE(attempt.marks, marksFor(attempt.bands, attempt.correctWpm));
        // The page's own sum: the correct words over the test's minutes, to a tenth.
        QCOMPARE(attempt.correctWpm, std::round(double(attempt.correctWords) /
                                                (double(attempt.timeLimitSeconds) / 60.0) * 10.0) /
                                         10.0);
    }

    // Pasted text flags an attempt: its table marks are kept to show, its marks are nothing,
    // and neither the set's best nor the typing readiness moves. The same text typed counts.
    void flaggedAttemptIsWithheld_data()
    {
        QTest::addColumn<qint64>("pasted");
        QTest::addColumn<double>("marks");
        QTest::addColumn<std::optional<double>>("best");
        QTest::addColumn<double>("readiness");
        // The seeded candidate's attempt at set 21 reached 24.6 a minute: 1.5 marks.
        QTest::newRow("pasted") << qint64(1) << 0.0 << std::optional(1.5) << 30.0;
        QTest::newRow("typed") << qint64(0) << 2.5 << std::optional(2.5) << 50.0;
    }
    void flaggedAttemptIsWithheld()
    {
        QFETCH(qint64, pasted);
        QFETCH(double, marks);
        QFETCH(std::optional<double>, best);
        QFETCH(double, readiness);
        ApiBackend b;
        QVERIFY(b.signIn());
        TypingIntegrity integrity;
        integrity.pastedEvents = pasted;
        const TypingAttempt attempt = finish(b.api().submitTyping(
            kEnglishSet, passageWords(b.store, kEnglishSet, 150), 300, integrity));
        QCOMPARE(attempt.flagged, pasted > 0);
        QCOMPARE(attempt.marks, marks);
        QCOMPARE(attempt.tableMarks, 2.5);

        const QList<TypingPostGroup> groups = finish(b.api().typingSets(TypingLanguage::english));
        const TypingSetSummary *set = summaryOf(groups, kEnglishSet);
        QVERIFY(set);
        QCOMPARE(set->attempts, qint64(2));
        QCOMPARE(set->bestMarks, best);
        const QList<TypingAttemptBrief> history = finish(b.api().typingAttempts(kEnglishSet));
        QCOMPARE(history.first().marks, marks);

        const Dashboard d = finish(b.api().dashboard());
        const auto english =
            std::find_if(d.typing.cbegin(), d.typing.cend(), [](const TypingProgress &t) {
                return t.language == TypingLanguage::english;
            });
        QVERIFY(english != d.typing.cend());
        QCOMPARE(english->attempts, qint64(2));
        QCOMPARE(english->bestMarks, best);
        // English at its best share, Nepali not tried: the typing area is their mean.
        const auto figure = typingFigure(d);
        QVERIFY(figure);
        QCOMPARE(figure->percent, readiness);
    }

    // The dashboard's typing is the post's: an interview-only post offers none.
    void typingFollowsThePostsTests_data()
    {
        QTest::addColumn<qint64>("postId");
        QTest::addColumn<int>("languages");
        QTest::newRow("computer operator") << qint64(12) << 2;
        QTest::newRow("interview only") << qint64(7) << 0;
    }
    void typingFollowsThePostsTests()
    {
        QFETCH(qint64, postId);
        QFETCH(int, languages);
        ApiBackend b;
        QVERIFY(b.signIn());
        const Dashboard d = finish(b.api().dashboard(postId));
        QCOMPARE(d.activePostId, std::optional(postId));
        QCOMPARE(d.typing.size(), languages);
        QCOMPARE(typingFigure(d).has_value(), languages > 0);
    }

    // A live session in which the candidate said nothing is not marked and gives its credit
    // back; one answer is marked and uses it.
    void sessionWithNothingSaid_data()
    {
        QTest::addColumn<bool>("discussion");
        QTest::addColumn<int>("audio"); // 0: none sent, 1: a quiet microphone, 2: an answer
        QTest::addColumn<std::optional<QString>>("problem");
        for (const bool discussion : {false, true}) {
            const char *kind = discussion ? "discussion" : "interview";
            QTest::addRow("%s, no audio came", kind)
                << discussion << 0 << std::optional(u"speech"_s);
            QTest::addRow("%s, a quiet microphone", kind)
                << discussion << 1 << std::optional<QString>();
            QTest::addRow("%s, one answer", kind) << discussion << 2 << std::optional<QString>();
        }
    }
    void sessionWithNothingSaid()
    {
        QFETCH(bool, discussion);
        QFETCH(int, audio);
        QFETCH(std::optional<QString>, problem);
        LiveBackend backend;
        const auto left = [&backend, discussion] {
            const dev::CreditCounts c =
                dev::holdingOf(backend.store, dev::SeedStore::kCandidateId, 12).remaining();
            return discussion ? c.discussion : c.interview;
        };
        const qint64 before = left();
        QVERIFY(before > 0);
        QPointer<InterviewClient> client = backend.client(discussion);
        std::unique_ptr<LiveController> controller;
        if (discussion)
            controller = std::make_unique<DiscussionController>(
                DiscussionController::Deps{.source = client.data(), .clock = Clock::system()});
        else
            controller = std::make_unique<InterviewController>(
                InterviewController::Deps{.source = client.data(), .clock = Clock::system()});
        bool spoke = false;
        connect(controller.get(), &LiveController::changed, controller.get(), [&] {
            if (audio != 2 || spoke)
                return;
            if (controller->roomState() == u"preparing")
                static_cast<DiscussionController *>(controller.get())->done();
            if (controller->roomState() == u"listening") {
                spoke = true;
                backend.speak();
            }
        });
        (void)start(controller->start());
        QTRY_COMPARE_WITH_TIMEOUT(controller->phase(), InterviewPhase::live, 10000);
        if (audio == 1) {
            QTRY_VERIFY(backend.mic->recorder);
            deliverChunk(backend.mic, QByteArray(3200, '\0'));
        }
        if (audio == 2) {
            QTRY_VERIFY_WITH_TIMEOUT(
                discussion
                    ? static_cast<DiscussionController *>(controller.get())->contributions() > 0
                    : static_cast<InterviewController *>(controller.get())->answers() > 0,
                20000);
        }
        controller->end();
        QTRY_COMPARE_WITH_TIMEOUT(controller->phase(), InterviewPhase::ended, 10000);
        const SessionEnded &ended = *controller->ended();
        const dev::Json &record =
            (discussion ? backend.store.catalog.discussions : backend.store.catalog.interviews)
                .front();
        if (audio == 2) {
            QVERIFY(ended.scores);
            QVERIFY(!ended.creditRefunded);
            QCOMPARE(record.at("status").get<std::string>(), std::string("completed"));
            QCOMPARE(left(), before - 1);
        } else {
            QVERIFY(!ended.scores);
            QVERIFY(ended.creditRefunded);
            QCOMPARE(ended.problem, problem);
            QVERIFY(ended.reviews.isEmpty());
            if (discussion) {
                const auto *room = static_cast<DiscussionController *>(controller.get());
                QVERIFY(room->feedback());
                QVERIFY(!room->feedback()->scores);
                QCOMPARE(room->feedback()->participation.contributions, 0);
            }
            QCOMPARE(record.at("status").get<std::string>(), std::string("refunded"));
            QVERIFY(record.at("overall_score").is_null());
            QCOMPARE(left(), before);
        }
        // Paid for by the candidate's post, though the lobby named none.
        QCOMPARE(record.at("post_id").get<qint64>(), qint64(12));
        controller->dispose();
        controller.reset();
        delete client.data();
    }

    // A session with no post is paid by a held post's credit; with none left anywhere it is
    // refused.
    void sessionWithNoPostNeedsACredit()
    {
        LiveBackend backend;
        // Every interview credit of the candidate's post used by marked interviews.
        const qint64 left =
            dev::holdingOf(backend.store, dev::SeedStore::kCandidateId, 12).remaining().interview;
        for (qint64 i = 0; i < left; ++i)
            backend.store.catalog.interviews.push_back({{"id", 900 + i},
                                                        {"user_id", dev::SeedStore::kCandidateId},
                                                        {"post_id", 12},
                                                        {"status", "completed"}});
        QPointer<InterviewClient> client = backend.client(false);
        InterviewController controller({.source = client.data(), .clock = Clock::system()});
        (void)start(controller.start());
        QTRY_COMPARE_WITH_TIMEOUT(controller.phase(), InterviewPhase::failed, 10000);
        QCOMPARE(controller.failure(), std::optional(u"You have no mock interviews remaining."_s));
        controller.dispose();
        delete client.data();
    }

    // The practical mark follows from the attempt: its time used (the tasks are worked in order,
    // each needing its share of the work) and whether its recording held anything.
    void practicalMarkFollowsTheAttempt_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QByteArray>("film");
        QTest::addColumn<double>("score");
        QTest::addColumn<int>("done"); // tasks fully done
        const QByteArray film(4096, 'v');
        // A 16 s start on the folders: half a mark.
        QTest::newRow("16 s") << qint64(16) << film << 0.5 << 0;
        // Folders done, the letter 0.6 done (8 of its 14), the table never begun.
        QTest::newRow("9 minutes") << qint64(540) << film << 18.0 << 1;
        QTest::newRow("21 minutes") << qint64(1260) << film << 36.5 << 1;
        QTest::newRow("the whole time, nothing recorded")
            << qint64(2700) << QByteArray() << 0.0 << 0;
    }
    void practicalMarkFollowsTheAttempt()
    {
        QFETCH(qint64, seconds);
        QFETCH(QByteArray, film);
        QFETCH(double, score);
        QFETCH(int, done);
        ApiBackend b;
        b.store.instantGrading = true;
        b.store.pollsUntilGraded = 1;
        QVERIFY(b.signIn());
        const qint64 id = film.isEmpty()
                              ? uploadEmpty(b, seconds)
                              : finish(b.api().evaluatePractical(dev::PracticalRoutes::kOpenSet,
                                                                 seconds, recording(film)))
                                    .id;
        QVERIFY(id > 0);
        const PracticalAttempt graded = finish(b.api().attempt(id));
        QCOMPARE(graded.status, u"completed"_s);
        QCOMPARE(graded.score, std::optional(score));
        double sum = 0.0;
        int completed = 0;
        for (const SubtaskResult &t : graded.analytics) {
            sum += t.pointsAwarded;
            completed += t.completed ? 1 : 0;
            QVERIFY(t.pointsAwarded <= t.maxPoints);
            // A task the recording never reached has no time of its own.
            QCOMPARE(t.durationSeconds.has_value(), t.startTime.has_value());
            if (t.durationSeconds)
                QVERIFY(*t.durationSeconds <= seconds);
        }
        QCOMPARE(sum, score);
        QCOMPARE(completed, done);
        QVERIFY(graded.feedback);
        // The history and the set's summary tell the same mark.
        const QList<PracticalAttempt> history =
            finish(b.api().attempts(dev::PracticalRoutes::kOpenSet));
        QCOMPARE(history.first().score, std::optional(score));
    }

    // A discussion's overall is the mean of the five parts its summary shows, to the whole
    // mark; an interview's the mean of its answers' scores.
    void discussionOverallIsItsParts_data()
    {
        QTest::addColumn<QList<double>>("spoken");
        QTest::newRow("one short turn") << QList<double>{0.5};
        QTest::newRow("two turns") << QList<double>{2.0, 6.0};
        QTest::newRow("five long turns") << QList<double>{7, 8, 9, 9, 9};
    }
    void discussionOverallIsItsParts()
    {
        QFETCH(QList<double>, spoken);
        const dev::LiveMarks marks = dev::markLiveAnswers(spoken, true);
        double parts = 0.0;
        for (const char *key : {"content", "fluency", "interaction", "participation", "composure"})
            parts += marks.scores.at(key).get<double>();
        QCOMPARE(marks.scores.at("overall").get<double>(), std::round(parts / 5.0));
        QCOMPARE(marks.overall, marks.scores.at("overall").get<double>());
        QCOMPARE(marks.scores.at("participation").get<double>(),
                 std::min(100.0, 25.0 * double(spoken.size())));

        const dev::LiveMarks interview = dev::markLiveAnswers(spoken, false);
        double answers = 0.0;
        for (const dev::Json &a : interview.answers)
            answers += a.at("score").get<double>();
        QCOMPARE(interview.overall, std::round(answers / double(spoken.size())));
    }

    // The seeded discussion agrees with the same rule.
    void seededDiscussionOverallIsItsParts()
    {
        const dev::SeedStore store;
        for (const dev::Json &r : store.catalog.discussions) {
            if (!r.contains("metrics") || r.at("metrics").is_null())
                continue;
            const dev::Json &scores = r.at("metrics").at("scores");
            double parts = 0.0;
            for (const char *key :
                 {"content", "fluency", "interaction", "participation", "composure"})
                parts += scores.at(key).get<double>();
            QCOMPARE(scores.at("overall").get<double>(), std::round(parts / 5.0));
            QCOMPARE(r.at("overall_score").get<double>(), scores.at("overall").get<double>());
        }
    }
};

QTEST_GUILESS_MAIN(TestBackendMarks)
#include "test_backend_marks.moc"
