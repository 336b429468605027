/*
 * Drives HelperWordDocument against a fake helper program and checks what it sends, what it makes
 * of the replies, and when it starts or ends a helper process. A test describes the fake's
 * behaviour as a JSON script; document() writes that to a temporary file whose path becomes the
 * fake's argument, and the fake logs what it saw. Operations run as coroutines through
 * test::start() or test::finish(), and the log is read back through requests(), starts() and
 * idsAndOps(). One temporary folder serves the whole class, so init() has to move to a new log
 * before each test.
 */
#include "services/helper_word_document.h"
#include "task_outcome.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

using namespace zp;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Short enough for a quick suite, long enough for a loaded machine to start the fake.
WordHelperTimeouts quickTimeouts()
{
    // The delays in the scripts are chosen against these limits: a text reply after 1300 ms misses
    // the 800 ms here, and an open after 2500 ms misses the 1500 ms. Whoever changes a limit must
    // check the scripts too.
    WordHelperTimeouts t;
    t.ready = 5000ms;
    t.open = 1500ms;
    t.text = 800ms;
    t.save = 1500ms;
    t.focus = 1500ms;
    t.exit = 1500ms;
    return t;
}

// Text that is not JSON, or whose top level is no object, gives an empty object and no error. A
// typo in a script therefore shows up as a fake without instructions.
QJsonObject J(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// The same for a top-level array: anything else gives an empty one.
QJsonArray JA(const char *json)
{
    return QJsonDocument::fromJson(json).array();
}

// Encodes the bytes as they are, without checking that they are JSON, so the noise rows can also
// wrap broken content. No line end is added.
QByteArray b64(const QByteArray &json)
{
    return json.toBase64();
}

// Lets a data row choose the operation by name; a name other than the first three opens the
// document. The strings are taken by value because the coroutine keeps its parameters across its
// suspensions, when a caller's reference may be gone. `doc` is a bare pointer and must outlive the
// task. Results are thrown away, since the callers look at the errors.
QCoro::Task<void> runOp(HelperWordDocument *doc, QString op, QString path)
{
    if (op == QLatin1String("text")) {
        (void)co_await doc->readText();
    } else if (op == QLatin1String("save")) {
        co_await doc->save();
    } else if (op == QLatin1String("focus")) {
        co_await doc->focus();
    } else {
        (void)co_await doc->open(TypingLanguage::english, path, NepaliStyle::unicode);
    }
}

} // namespace

// Qt Test calls each private slot as a test. A slot whose name ends in _data supplies the rows for
// the slot without that ending, and init() runs again before every row.
class TestHelperWordDocument : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts through the whole run, so no script file is written over while a fake of an earlier
    // test might still read it.
    int m_scripts = 0;
    int m_logs = 0;

    // A document on the fake helper acting as `script` says; its log is logPath().
    std::unique_ptr<HelperWordDocument> document(QJsonObject script,
                                                 QString program = QStringLiteral(FAKE_HELPER),
                                                 WordHelperTimeouts timeouts = quickTimeouts())
    {
        // Added here, so a script in a test never names its own log. A helper started again gets
        // the same argument and so the same script file.
        script.insert(QStringLiteral("log"), logPath());
        const QString path = m_dir.filePath(QStringLiteral("script%1.json").arg(++m_scripts));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            qFatal("cannot write the fake's script");
        }
        file.write(QJsonDocument(script).toJson());
        // The script reaches the disk when `file` is destroyed at the return, before the caller
        // can send a request. The tests rely on the constructor starting no helper: starts() has
        // to be 0 until something is asked.
        return std::make_unique<HelperWordDocument>(HelperCommand{program, {path}}, timeouts);
    }

    // The name depends on m_logs alone: documents made within one test, and every helper they
    // start, share a log.
    [[nodiscard]] QString logPath() const
    {
        return m_dir.filePath(QStringLiteral("log%1.txt").arg(m_logs));
    }

    // What the fake saw: "start", "end" and the request objects, in order.
    [[nodiscard]] QList<QJsonObject> requests() const
    {
        QList<QJsonObject> out;
        QFile file(logPath());
        // No log means that no fake has run yet. The empty list is what lets starts() give 0 for a
        // document that never needed a helper.
        if (!file.open(QIODevice::ReadOnly)) {
            return out;
        }
        for (const QByteArray &line : file.readAll().split('\n')) {
            // These two marks are plain words in the log, not JSON. They become objects with an
            // "event" field, so callers can go through one list and tell them from the requests,
            // which carry "op".
            if (line == "start" || line == "end") {
                out.append(QJsonObject{{QStringLiteral("event"), QString::fromUtf8(line)}});
            } else if (!line.isEmpty()) {
                out.append(QJsonDocument::fromJson(line).object());
            }
        }
        return out;
    }

    // Counts helper processes, not requests: two requests to one helper give 1, and a request
    // after a restart makes it 2.
    [[nodiscard]] int starts() const
    {
        int count = 0;
        for (const QJsonObject &entry : requests()) {
            count += entry.value(QStringLiteral("event")) == QStringLiteral("start") ? 1 : 0;
        }
        return count;
    }

    // Drops the "start" and "end" marks, so a test can compare the requests alone, in the order in
    // which the fake logged them, even when they went to two helpers.
    [[nodiscard]] QList<QPair<qint64, QString>> idsAndOps() const
    {
        QList<QPair<qint64, QString>> out;
        for (const QJsonObject &entry : requests()) {
            if (entry.contains(QStringLiteral("op"))) {
                out.append({entry.value(QStringLiteral("id")).toInteger(),
                            entry.value(QStringLiteral("op")).toString()});
            }
        }
        return out;
    }

    // The folders in this path are not made here; opening the document has to do that.
    [[nodiscard]] QString docPath() const
    {
        return m_dir.filePath(QStringLiteral("Desktop/ExamFiles/Typing/english-1.docx"));
    }

    // Wraps the steps in the form the fake's script uses: op "text" with one step gives
    // {"ops":{"text":[step]}}. Where a list has two steps, the first is for the first request of
    // that kind and the second for the next.
    static QJsonObject ops(const QString &op, const QJsonArray &steps)
    {
        return {{QStringLiteral("ops"), QJsonObject{{op, steps}}}};
    }

    // The type of `o` depends on T, so the compiler needs the word `template` before errorAs to
    // read the angle brackets as template arguments.
    template <class T> static WordException wordError(const std::shared_ptr<test::Outcome<T>> &o)
    {
        return o->template errorAs<WordException>();
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Any Qt warning fails the test, also one that comes while the test is waiting for
        // something else.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        // A fake of the last test may still write its end; every test reads a log of its own.
        ++m_logs;
    }

    void linesRoundTrip()
    {
        const QJsonObject request = J(R"({"id":2,"op":"text"})");
        QCOMPARE(HelperWordDocument::encodeLine(request),
                 QByteArray("eyJpZCI6Miwib3AiOiJ0ZXh0In0="));
        // The carriage return at the end is part of the check: splitting at the line feed leaves
        // it behind when a helper ends its lines in the Windows way.
        const auto ready =
            HelperWordDocument::decodeLine("eyJpZCI6MCwib2siOnRydWUsInJlYWR5Ijp0cnVlfQ==\r");
        QVERIFY(ready);
        // The default of -1 matters: with toInt() alone, a lost id would also read as 0 and pass.
        QCOMPARE(ready->value(QStringLiteral("id")).toInt(-1), 0);
        QCOMPARE(ready->value(QStringLiteral("ready")).toBool(), true);
    }

    // Every request takes the next id, from 1, also when a new helper had to be started.
    void idsKeepCountingAcrossRestarts()
    {
        // The first helper ends itself at the save, with exit code 3. The "restarted" part is what
        // the next helper follows, and being empty it lets the second save succeed; without it the
        // same step could end that helper as well.
        QJsonObject script = J(R"({"ops":{"save":[{"exit":3}]}})");
        script.insert(QStringLiteral("restarted"), QJsonObject{});
        auto doc = document(script);
        // 4242 is the window handle the fake reports when the script gives no other.
        QCOMPARE(test::finish(doc->open(TypingLanguage::english, docPath(), NepaliStyle::unicode)),
                 4242);
        QCOMPARE(test::finish(doc->readText()), QString());
        auto saved = test::start(doc->save());
        QTRY_VERIFY(saved->done);
        QCOMPARE(wordError(saved).message(), QStringLiteral("The Word helper stopped."));
        QVERIFY(wordError(saved).closed());
        // Nothing has to be repaired by the caller after the stop: the next request starts a
        // helper by itself. The document is not opened again for it.
        QVERIFY(test::succeeds(doc->save()));
        QVERIFY(test::succeeds(doc->focus()));

        // The failed save used up id 3, so the save after the restart is 4 and not 1 again. With
        // ids that never repeat, a reply can be matched to one request only.
        const QList<QPair<qint64, QString>> expected{
            {1, u"open"_s}, {2, u"text"_s}, {3, u"save"_s}, {4, u"save"_s}, {5, u"focus"_s}};
        QCOMPARE(idsAndOps(), expected);
        QCOMPARE(starts(), 2);
    }

    void secondRequestSharesTheHelper()
    {
        auto doc = document({});
        auto first = test::start(doc->readText());
        // The save is asked while the read, and with it the start of the helper, is still under
        // way. It has to join that start; a second process would make starts() 2.
        auto second = test::start(doc->save());
        QTRY_VERIFY(first->done && second->done);
        QVERIFY(!first->failed());
        QVERIFY(!second->failed());
        QCOMPARE(starts(), 1);
    }

    // The error's text comes from "error" and its closed() from "closed". A missing or unusable
    // text gives the general message, and a missing "closed" counts as false.
    void failedReplies_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("closed");
        QTest::newRow("error with closed")
            << J(R"({"ok":false,"error":"RPC gone","closed":true,"hresult":-2147023174})")
            << u"RPC gone"_s << true;
        QTest::newRow("error without closed") << J(R"({"ok":false,"error":"unknown request text"})")
                                              << u"unknown request text"_s << false;
        QTest::newRow("closed false said")
            << J(R"({"ok":false,"error":"Busy","closed":false})") << u"Busy"_s << false;
        QTest::newRow("no error text")
            << J(R"({"ok":false,"closed":true})") << u"Word reported a problem."_s << true;
        QTest::newRow("error not a text")
            << J(R"({"ok":false,"error":12})") << u"Word reported a problem."_s << false;
        // The null is a mark for failedReplies(), which turns it into a reply without any "ok". A
        // reply that does not say it succeeded counts as failed, even though it carries a text.
        QTest::newRow("ok missing")
            << J(R"({"ok":null,"text":"x"})") << u"Word reported a problem."_s << false;
    }

    void failedReplies()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, message);
        QFETCH(bool, closed);
        QJsonObject step{{u"reply"_s, reply}};
        // Tells the fake to leave "ok" out of its reply, which the `reply` fields could not do, as
        // they can add or replace a field but not remove one.
        if (reply.value(QStringLiteral("ok")).isNull()) {
            step.insert(QStringLiteral("drop"), QJsonArray{u"ok"_s});
        }
        auto doc = document(ops(QStringLiteral("text"), {step}));
        auto read = test::start(doc->readText());
        QTRY_VERIFY(read->done);
        QCOMPARE(wordError(read).message(), message);
        QCOMPARE(wordError(read).closed(), closed);
    }

    void readTextReplies_data()
    {
        QTest::addColumn<QJsonObject>("step");
        QTest::addColumn<QString>("text");
        QTest::newRow("text given") << J(R"({"reply":{"text":"नमस्ते a"}})") << u"नमस्ते a"_s;
        // A successful reply without a text reads as an empty document, not as an error.
        QTest::newRow("text absent") << J(R"({"drop":["text"]})") << QString();
    }

    void readTextReplies()
    {
        QFETCH(QJsonObject, step);
        QFETCH(QString, text);
        auto doc = document(ops(QStringLiteral("text"), {step}));
        QCOMPARE(test::finish(doc->readText()), text);
    }

    // A reply that comes after its time-out is dropped, not handed to the next request.
    void lateReplyIsDropped()
    {
        // The first read gives up after 800 ms, while its reply comes at 1300 ms. That is about
        // 500 ms into the second read, which is then waiting with a limit of 800 ms of its own, so
        // a reply matched by arrival and not by id would hand it "late".
        auto doc = document(ops(u"text"_s, JA(R"([{"delayMs":1300,"reply":{"text":"late"}},
                                              {"reply":{"text":"fresh"}}])")));
        auto late = test::start(doc->readText());
        QTRY_VERIFY_WITH_TIMEOUT(late->done, 5000);
        QCOMPARE(wordError(late).message(),
                 QStringLiteral("Word did not answer in time. Is a message box open in Word?"));
        // A time-out does not mean that Word has gone: it may only be showing a message box, so
        // closed() stays false.
        QVERIFY(!wordError(late).closed());
        QCOMPARE(test::finish(doc->readText()), QStringLiteral("fresh"));
        // Unlike an open, a read that timed out leaves the helper running, as a late text does no
        // harm once it is dropped.
        QCOMPARE(starts(), 1);
    }

    // An open that timed out must not open a second document later: its helper is ended.
    void openTimeoutEndsTheHelper_data()
    {
        QTest::addColumn<bool>("reopen");
        QTest::newRow("open") << false;
        QTest::newRow("reopen") << true;
    }

    void openTimeoutEndsTheHelper()
    {
        QFETCH(bool, reopen);
        const QString op = reopen ? QStringLiteral("reopen") : QStringLiteral("open");
        // The delay of 2500 ms is past the 1500 ms limit for opening. The empty "restarted" part
        // makes the second helper answer at once.
        QJsonObject script = ops(op, JA(R"([{"delayMs":2500}])"));
        script.insert(QStringLiteral("restarted"), QJsonObject{});
        auto doc = document(script);
        if (reopen) {
            // A reopen needs the path of an earlier open. That one succeeds quickly, because the
            // delay in the script is for "reopen" alone.
            QVERIFY(test::succeeds(
                doc->open(TypingLanguage::english, docPath(), NepaliStyle::unicode)));
        }
        auto first = test::start(
            reopen ? doc->reopen()
                   : doc->open(TypingLanguage::english, docPath(), NepaliStyle::unicode));
        QTRY_VERIFY_WITH_TIMEOUT(first->done, 5000);
        QVERIFY(!wordError(first).closed());
        QCOMPARE(test::finish(
                     reopen ? doc->reopen()
                            : doc->open(TypingLanguage::english, docPath(), NepaliStyle::unicode)),
                 4242);
        // The late helper was ended: the second attempt needed a new one.
        QCOMPARE(starts(), 2);
    }

    void helperExitsMidRequest_data()
    {
        QTest::addColumn<QString>("op");
        QTest::newRow("text") << u"text"_s;
        QTest::newRow("save") << u"save"_s;
        QTest::newRow("focus") << u"focus"_s;
        QTest::newRow("open") << u"open"_s;
    }

    void helperExitsMidRequest()
    {
        QFETCH(QString, op);
        auto doc = document(ops(op, JA(R"([{"exit":1}])")));
        // `doc` stays in scope until the end of the test, which the pointer inside the coroutine
        // needs.
        auto outcome = test::start(runOp(doc.get(), op, docPath()));
        QTRY_VERIFY(outcome->done);
        QCOMPARE(wordError(outcome).message(), QStringLiteral("The Word helper stopped."));
        QVERIFY(wordError(outcome).closed());
    }

    // The two failures differ in closed(): a helper that never says it is ready gives false, while
    // one that ends during its start-up gives true, as it does when it ends in the middle of a
    // request.
    void startFailures_data()
    {
        QTest::addColumn<QJsonObject>("script");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("closed");
        QTest::newRow("no ready line")
            << J(R"({"ready":false})")
            << u"Windows PowerShell did not start, so Word cannot be opened."_s << false;
        QTest::newRow("ends during start-up")
            << J(R"({"exitAtStart":2})") << u"The Word helper stopped."_s << true;
    }

    void startFailures()
    {
        QFETCH(QJsonObject, script);
        QFETCH(QString, message);
        QFETCH(bool, closed);
        auto doc = document(script);
        auto read = test::start(doc->readText());
        // Longer than the 5000 ms quickTimeouts() gives for the ready line; the usual five seconds
        // of QTRY_VERIFY could end first.
        QTRY_VERIFY_WITH_TIMEOUT(read->done, 8000);
        QCOMPARE(wordError(read).message(), message);
        QCOMPARE(wordError(read).closed(), closed);
        // Nothing may be sent before the ready line: the read failed without its request ever
        // reaching the fake.
        QVERIFY(idsAndOps().isEmpty());
    }

    // A program that cannot be run at all has an error type of its own, so a caller can tell it
    // from a problem that Word or a running helper reports.
    void missingProgramIsALaunchError()
    {
        auto doc = document({}, m_dir.filePath(QStringLiteral("no-such-helper")));
        auto read = test::start(doc->readText());
        QTRY_VERIFY(read->done);
        QVERIFY(read->failedWith<HelperLaunchError>());
        QVERIFY(!read->failedWith<WordException>());
    }

    // Noise on the helper's output never completes a request; a real reply still does.
    void badLinesAreIgnored_data()
    {
        QTest::addColumn<QJsonArray>("raw");
        QTest::addColumn<QJsonObject>("flags");
        // It has id 1, the id of the read under test, and says ok. If a row's damage were
        // overlooked, the read would finish with "bad" and the test would see it.
        const QByteArray bad = R"({"id":1,"ok":true,"text":"bad"})";
        QByteArray loose = b64(bad);
        // Base64 decoding in Qt skips characters outside the alphabet unless told to stop at them,
        // so this line would still decode to the bad reply. The decoder has to be strict to refuse
        // it.
        loose.insert(6, '*');
        QTest::newRow("garbage") << JA(R"(["not base64 !!"])") << QJsonObject{};
        QTest::newRow("blank lines") << JA(R"(["", "   "])") << QJsonObject{};
        QTest::newRow("loose base64") << QJsonArray{QString::fromLatin1(loose)} << QJsonObject{};
        // The literal is in three parts because a raw string does not read \xff as an escape. The
        // byte 0xff cannot occur in UTF-8, so the line is refused although the JSON around it is
        // complete.
        QTest::newRow("not utf-8")
            << QJsonArray{QString::fromLatin1(b64(R"({"id":1,"ok":true,"text":"bad)"
                                                  "\xff"
                                                  R"("})"))}
            << QJsonObject{};
        QTest::newRow("not json") << QJsonArray{QString::fromLatin1(b64("id=1 ok"))}
                                  << QJsonObject{};
        QTest::newRow("json array")
            << QJsonArray{QString::fromLatin1(b64("[" + bad + "]"))} << QJsonObject{};
        // Well formed and successful, but no request with id 99 is waiting, so it must not finish
        // the one that is.
        QTest::newRow("other id") << QJsonArray{QString::fromLatin1(
                                         b64(R"({"id":99,"ok":true,"text":"bad"})"))}
                                  << QJsonObject{};
        QTest::newRow("no id") << QJsonArray{QString::fromLatin1(
                                      b64(R"({"ok":true,"text":"bad"})"))}
                               << QJsonObject{};
        // This row and the next send no noise. They change how the real lines are written, and
        // those must still be understood.
        QTest::newRow("bom before the reply") << QJsonArray{} << J(R"({"bom":true})");
        QTest::newRow("lf line end") << QJsonArray{} << J(R"({"lf":true})");
    }

    void badLinesAreIgnored()
    {
        QFETCH(QJsonArray, raw);
        QFETCH(QJsonObject, flags);
        QJsonObject step = flags;
        step.insert(QStringLiteral("raw"), raw);
        step.insert(QStringLiteral("reply"), J(R"({"text":"good"})"));
        QJsonObject script = ops(QStringLiteral("text"), {step});
        // The same noise is also written before the ready line, so the start-up has to pass over
        // it as the wait for a reply does.
        script.insert(QStringLiteral("before"), raw);
        auto doc = document(script);
        QCOMPARE(test::finish(doc->readText()), QStringLiteral("good"));
    }

    // A line without an end, or one longer than any answer, ends the helper instead of filling
    // the memory; the next request starts a new one.
    void anOverlongLineRestartsTheHelper_data()
    {
        QTest::addColumn<QJsonObject>("step");
        QTest::newRow("endless") << J(R"({"endless":true})");
        // One byte more than the cap is enough to be refused. Together with
        // aLongLineBelowTheCapIsOnlyNoise() this holds the limit from both sides.
        QTest::newRow("past the cap")
            << QJsonObject{{u"longLine"_s, HelperWordDocument::kMaxLineBytes + 1}};
    }

    void anOverlongLineRestartsTheHelper()
    {
        QFETCH(QJsonObject, step);
        QJsonObject script = ops(QStringLiteral("text"), {step});
        // A script of its own for the second helper; with the first one it would write the
        // overlong line again.
        script.insert(QStringLiteral("restarted"),
                      ops(QStringLiteral("text"), JA(R"([{"reply":{"text":"good"}}])")));
        WordHelperTimeouts timeouts = quickTimeouts();
        timeouts.text = 20s; // the refusal, not the time-out, must end the read
        auto doc = document(script, QStringLiteral(FAKE_HELPER), timeouts);
        auto read = test::start(doc->readText());
        // Shorter than the 20 s limit for the text, so a read that merely timed out cannot pass
        // this wait.
        QTRY_VERIFY_WITH_TIMEOUT(read->done, 15000);
        QCOMPARE(wordError(read).message(), QStringLiteral("The Word helper stopped."));
        QVERIFY(wordError(read).closed());
        QCOMPARE(test::finish(doc->readText(), 15000), QStringLiteral("good"));
        QCOMPARE(starts(), 2);
    }

    void aLongLineBelowTheCapIsOnlyNoise()
    {
        // Two bytes short of the cap: the line is taken in whole, found to be no reply and
        // dropped, and the same helper then answers the read.
        const QJsonObject step{{u"longLine"_s, HelperWordDocument::kMaxLineBytes - 2},
                               {u"reply"_s, J(R"({"text":"good"})")}};
        WordHelperTimeouts timeouts = quickTimeouts();
        timeouts.text = 20s;
        auto doc =
            document(ops(QStringLiteral("text"), {step}), QStringLiteral(FAKE_HELPER), timeouts);
        QCOMPARE(test::finish(doc->readText(), 15000), QStringLiteral("good"));
        QCOMPARE(starts(), 1);
    }

    void openSendsItsArguments_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("languageName");
        QTest::addColumn<QString>("fontName");
        QTest::newRow("english") << int(TypingLanguage::english) << int(NepaliStyle::unicode)
                                 << u"english"_s << u"unicode"_s;
        QTest::newRow("nepali unicode") << int(TypingLanguage::nepali) << int(NepaliStyle::unicode)
                                        << u"nepali"_s << u"unicode"_s;
        QTest::newRow("nepali preeti") << int(TypingLanguage::nepali) << int(NepaliStyle::preeti)
                                       << u"nepali"_s << u"preeti"_s;
    }

    void openSendsItsArguments()
    {
        QFETCH(int, language);
        QFETCH(int, style);
        QFETCH(QString, languageName);
        QFETCH(QString, fontName);
        // The reopen answers with another window handle, 77 where the open gave 4242, so the test
        // sees that each call returns the handle from its own reply.
        auto doc = document(J(R"({"ops":{"reopen":[{"reply":{"hwnd":77,"fontMissing":false}}]}})"));
        QCOMPARE(test::finish(doc->open(static_cast<TypingLanguage>(language), docPath(),
                                        static_cast<NepaliStyle>(style))),
                 4242);
        QCOMPARE(test::finish(doc->reopen()), 77);
        QVERIFY(QFileInfo(docPath()).dir().exists());
        // Counts the requests compared. Without it the loop would also pass on a log in which no
        // request carried a path.
        int checked = 0;
        for (const QJsonObject &entry : requests()) {
            if (entry.contains(QStringLiteral("path"))) {
                QCOMPARE(entry.value(QStringLiteral("path")).toString(), docPath());
                QCOMPARE(entry.value(QStringLiteral("language")).toString(), languageName);
                QCOMPARE(entry.value(QStringLiteral("font")).toString(), fontName);
                ++checked;
            }
        }
        // One is the open and one the reopen: the reopen has to send path, language and font
        // again, although its caller gives none.
        QCOMPARE(checked, 2);
    }

    void fontMissingComesFromOpenOnly()
    {
        auto doc = document(J(R"({"ops":{"open":[{"reply":{"fontMissing":true}}],
                                          "reopen":[{"drop":["hwnd"]}]}})"));
        QVERIFY(!doc->fontMissing());
        QVERIFY(test::succeeds(doc->open(TypingLanguage::nepali, docPath(), NepaliStyle::preeti)));
        QVERIFY(doc->fontMissing());
        // A reply without a window handle gives 0 and is no failure.
        QCOMPARE(test::finish(doc->reopen()), 0);
        QVERIFY(doc->fontMissing());
    }

    // A reopen before any open is refused before a helper is started, and the error does not claim
    // that Word was closed.
    void reopenWithoutPathSendsNothing()
    {
        auto doc = document({});
        auto again = test::start(doc->reopen());
        QTRY_VERIFY(again->done);
        QCOMPARE(wordError(again).message(), QStringLiteral("There is no document to open again."));
        QVERIFY(!wordError(again).closed());
        QCOMPARE(starts(), 0);
    }

    void folderErrorIsTheFileSystems()
    {
        // A file where the Desktop folder should be: the folder cannot be made.
        QFile blocker(m_dir.filePath(QStringLiteral("blocked-desktop")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto doc = document({});
        auto opened = test::start(doc->open(
            TypingLanguage::english,
            blocker.fileName() + QStringLiteral("/ExamFiles/Typing/a.docx"), NepaliStyle::unicode));
        QTRY_VERIFY(opened->done);
        // The file system's own exception reaches the caller and is not turned into a
        // WordException. The folder is made before the helper is needed, hence no start.
        QVERIFY(opened->failedWith<std::filesystem::filesystem_error>());
        QCOMPARE(starts(), 0);
    }

    void closeWithoutHelperDoesNothing()
    {
        auto doc = document({});
        QVERIFY(test::succeeds(doc->close()));
        QCOMPARE(starts(), 0);
    }

    void closeSendsExitThenEndsTheHelper_data()
    {
        QTest::addColumn<QJsonObject>("exitStep");
        QTest::newRow("exit answered") << QJsonObject{};
        QTest::newRow("exit fails") << J(R"({"reply":{"ok":false,"error":"x"}})");
        // The fake stays silent past the 1500 ms limit for an exit. Closing must succeed all the
        // same, as must a close that is answered with an error: the helper is ended either way.
        QTest::newRow("exit unanswered") << J(R"({"silent":true,"delayMs":3000})");
    }

    void closeSendsExitThenEndsTheHelper()
    {
        QFETCH(QJsonObject, exitStep);
        auto doc = document(ops(QStringLiteral("exit"), {exitStep}));
        QVERIFY(test::succeeds(doc->save()));
        QVERIFY(test::succeeds(doc->close()));
        QCOMPARE(idsAndOps().last().second, QStringLiteral("exit"));
        // The next request needs a new helper: the old one is gone.
        QVERIFY(test::succeeds(doc->save()));
        QCOMPARE(starts(), 2);
    }

    // Closed while the document is still opening: the exit follows the open, never overtakes it.
    void closeWhileOpening()
    {
        // The exit alone would time out long before the open is done, and still leaves a loaded
        // machine's helper the time to clean up and leave.
        WordHelperTimeouts timeouts = quickTimeouts();
        timeouts.open = 5000ms;
        timeouts.exit = 1000ms;
        // The exit is asked while the open still needs most of its 2500 ms. Its own limit of 1000
        // ms may count only from when it is its turn, or the close would give up and end the
        // helper under the open.
        auto doc = document(ops(QStringLiteral("open"), JA(R"([{"delayMs":2500}])")),
                            QStringLiteral(FAKE_HELPER), timeouts);
        auto opened =
            test::start(doc->open(TypingLanguage::english, docPath(), NepaliStyle::unicode));
        auto closed = test::start(doc->close());
        QTRY_VERIFY(opened->done && closed->done);
        QVERIFY(!opened->failed());
        QVERIFY(!closed->failed());
        const QList<QPair<qint64, QString>> expected{{1, u"open"_s}, {2, u"exit"_s}};
        QCOMPARE(idsAndOps(), expected);
        // The helper left on its own after the exit: its clean-up ran.
        QTRY_COMPARE(requests().last().value(QStringLiteral("event")).toString(),
                     QStringLiteral("end"));
    }
};

// A main function with an event loop but no windows; the loop is what carries the helper's output
// and the time-outs to the waiting coroutines.
QTEST_GUILESS_MAIN(TestHelperWordDocument)
#include "test_helper_word_document.moc"
