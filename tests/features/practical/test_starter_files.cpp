/*
 * Runs DesktopStarterFiles against a fake downloader and a fake clock, with a temporary folder as
 * the user profile, and checks folder names, file names, progress and errors. A test builds a set
 * with setWith and hands it to the fixture's prepare, which starts the coroutine prepareInto and
 * returns the Result it fills. The test then compares that Result with the calls the fake recorded
 * and the files on disk. The fake does not suspend, so tests check done straight after the call
 * and run no event loop. Backend, progress list and files object are renewed before each test, but
 * the temporary home is shared by them all.
 */
#include "fake_clock.h"
#include "features/practical/starter_files.h"

#include "data/api_exception.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace zp;
using namespace Qt::StringLiterals;

using zp::test::FakeClock;

namespace {

struct Download {
    qint64 setId;
    qint64 assetId;
    std::optional<qint64> sizeBytes;
    QString target;
};

// Records each download and plays back scripted progress. The function made by download() keeps a
// pointer to this object, so the object must stay at its address for as long as that function is
// in use.
struct FakeBackend {
    QList<Download> calls;
    QList<QList<std::pair<qint64, qint64>>> reports; // per asset, in order
    // Counts from 0 in call order; -1 matches no call, so by default nothing fails.
    int failAt = -1;                                 // index of the asset that fails

    AssetDownload download()
    {
        // The lambda only forwards to fetch and is not a coroutine itself. A coroutine lambda
        // would read its captures through the closure object, which can be gone when it resumes,
        // while the parameters of fetch are kept in the coroutine's own frame.
        return [this](qint64 setId, qint64 assetId, std::optional<qint64> sizeBytes, QString target,
                      DownloadProgress progress) {
            return fetch(this, setId, assetId, sizeBytes, std::move(target), std::move(progress));
        };
    }

    static QCoro::Task<void> fetch(FakeBackend *self, qint64 setId, qint64 assetId,
                                   std::optional<qint64> sizeBytes, QString target,
                                   DownloadProgress progress)
    {
        // Taken before the append, so the first call has index 0, which is how failAt and reports
        // count.
        const auto index = self->calls.size();
        // Recorded before the failure check, so a download that fails still counts as a call. The
        // target is copied because the file is opened with it below.
        self->calls.append({setId, assetId, sizeBytes, target});
        if (index == self->failAt) {
            throw ApiException(QStringLiteral("The file is not available."));
        }
        // value() gives an empty list for an index past the end, so a test that sets no reports
        // gets no progress from the fake.
        for (const auto &[received, total] : self->reports.value(index)) {
            progress(received, total);
        }
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly)) {
            throw StarterFilesError(QStringLiteral("cannot write"), target);
        }
        // The asset id is the file's content, so a test can tell which asset ended up under which
        // name.
        file.write(QByteArray::number(assetId));
        // With no co_await in the body, this co_return is what makes the function a coroutine. It
        // also lets the throws above reach the caller through the task, when it is awaited.
        co_return;
    }
};

SetDetail setWith(const QString &title, const QStringList &names)
{
    SetDetail set;
    set.id = 42;
    set.title = title;
    // Ids follow the order of the names from 100, so names[1] becomes asset 101. Sizes stay unset
    // unless a test fills them in.
    for (qsizetype i = 0; i < names.size(); ++i) {
        SetAsset a;
        a.id = 100 + i;
        a.filename = names[i];
        set.assets.append(a);
    }
    return set;
}

struct Result {
    bool done = false;
    // Empty for a set without assets, but also after an error or before the end, so read it
    // together with done and error.
    std::optional<QString> folder;
    QString error;
};

// Turns the outcome of prepare() into plain fields a test can compare. The set is taken by value
// and the Result is shared, so both live as long as the coroutine needs them. An exception of
// another type than the two caught here would leave done false.
QCoro::Task<void> prepareInto(StarterFiles *files, SetDetail set, QList<double> *shares,
                              std::shared_ptr<Result> out)
{
    // A named local stays in the coroutine frame to the end, so the callback outlives the await
    // below.
    const std::function<void(double)> onProgress = [shares](double share) {
        shares->append(share);
    };
    try {
        QCoro::Task<std::optional<QString>> preparing = files->prepare(std::move(set), onProgress);
        out->folder = co_await preparing;
    } catch (const ApiException &e) {
        out->error = e.message();
    } catch (const StarterFilesError &e) {
        out->error = e.message() + QStringLiteral(" @ ") + e.path();
    }
    out->done = true;
}

} // namespace

class TestStarterFiles : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    FakeBackend m_backend;
    // 41 seconds past 09:05. Folder names stop at the minute, so the expected stamp is "2025-03-07
    // 09-05".
    FakeClock m_clock{QDateTime(QDate(2025, 3, 7), QTime(9, 5, 41))};
    // Declared after the backend and the clock it was given, so it is destroyed before them.
    std::unique_ptr<DesktopStarterFiles> m_files;
    QList<double> m_shares;

    std::shared_ptr<Result> prepare(const SetDetail &set)
    {
        auto out = std::make_shared<Result>();
        // A QCoro task starts running when it is called, so the returned task can be dropped. The
        // Result is complete here unless something on the way suspended, which is what the checks
        // of done would show.
        prepareInto(m_files.get(), set, &m_shares, out);
        return out;
    }

private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        // Assigned in place, so the address that download() captures below stays the same from
        // test to test.
        m_backend = FakeBackend{};
        m_shares.clear();
        // The Desktop comes from the profile folder, as on Windows.
        qputenv("USERPROFILE", QFile::encodeName(m_home.path()));
        QDir(m_home.path()).mkpath(QStringLiteral("Desktop"));
        m_files = std::make_unique<DesktopStarterFiles>(m_backend.download(), m_clock);
    }

    void setWithoutAssetsMakesNothing()
    {
        auto out = prepare(setWith(QStringLiteral("Set 1"), {}));
        QVERIFY(out->done);
        QCOMPARE(out->folder, std::nullopt);
        QVERIFY(m_shares.isEmpty());
        // The home folder is kept between tests and Qt runs them in the order they are declared,
        // so this one has to stay ahead of those that create ExamFiles.
        QVERIFY(!QDir(m_home.filePath(QStringLiteral("Desktop/ExamFiles"))).exists());
    }

    void folderName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << QStringLiteral("Office Basics")
                               << QStringLiteral("Office Basics - 2025-03-07 09-05");
        // Both the colon and the slash become an underscore, so the title cannot add a folder
        // level.
        QTest::newRow("colon") << QStringLiteral("Set 1: Word/Excel")
                               << QStringLiteral("Set 1_ Word_Excel - 2025-03-07 09-05");
        QTest::newRow("blank title")
            << QStringLiteral("   ") << QStringLiteral("Exam - 2025-03-07 09-05");
    }
    void folderName()
    {
        QFETCH(QString, title);
        QFETCH(QString, folder);
        auto out = prepare(setWith(title, {QStringLiteral("a.docx")}));
        QVERIFY(out->done);
        QVERIFY2(out->error.isEmpty(), qPrintable(out->error));
        const QString expected =
            QDir(m_home.filePath(QStringLiteral("Desktop/ExamFiles"))).filePath(folder);
        QCOMPARE(out->folder, std::optional<QString>(expected));
        QVERIFY(QFile::exists(QDir(expected).filePath(QStringLiteral("a.docx"))));
        // The date comes from the argument here, not from the clock. The stamp "2025-03-07 09-05"
        // has 16 characters, so cutting 16 from the end leaves "Office Basics - " for the new date
        // to follow.
        QCOMPARE(
            m_files->folderFor(setWith(title, {}), QDateTime(QDate(2025, 12, 31), QTime(23, 0))),
            QDir(m_home.filePath(QStringLiteral("Desktop/ExamFiles")))
                .filePath(folder.left(folder.size() - 16) + QStringLiteral("2025-12-31 23-00")));
    }

    void downloadsInOrderWithProgress()
    {
        m_backend.reports = {{{100, 100}}, {{50, 100}, {0, 0}, {100, 100}}};
        SetDetail set = setWith(QStringLiteral("T"),
                                {QStringLiteral("one:1.xlsx"), QStringLiteral("two.docx")});
        set.assets[1].sizeBytes = 4096;
        auto out = prepare(set);
        QVERIFY(out->done);
        // Guards the dereference of folder further down.
        QVERIFY(out->folder);
        QCOMPARE(m_backend.calls.size(), 2);
        QCOMPARE(m_backend.calls[0].setId, 42);
        QCOMPARE(m_backend.calls[0].assetId, 100);
        QCOMPARE(m_backend.calls[1].assetId, 101);
        // Each download is held to its asset's size when the backend gave one.
        QCOMPARE(m_backend.calls[0].sizeBytes, std::nullopt);
        QCOMPARE(m_backend.calls[1].sizeBytes, std::optional<qint64>(4096));
        QCOMPARE(m_backend.calls[0].target,
                 QDir(*out->folder).filePath(QStringLiteral("one_1.xlsx")));
        // 100/100 of the first, then 50/100 of the second is 0.75; an unknown total counts as 0.
        const QList<double> expected{0.5, 0.75, 0.5, 1.0, 1.0};
        // Each share is the finished assets plus the current fraction, divided by the count: (1 +
        // 50/100) / 2 = 0.75. The fake reports four times, so the fifth value, the closing 1.0, is
        // sent by the code under test itself.
        QCOMPARE(m_shares, expected);
    }

    void failureKeepsWhatWasSaved()
    {
        m_backend.failAt = 1;
        auto out = prepare(
            setWith(QStringLiteral("T"), {QStringLiteral("a.docx"), QStringLiteral("b.docx")}));
        QVERIFY(out->done);
        QCOMPARE(out->error, QStringLiteral("The file is not available."));
        const QString folder =
            m_home.filePath(QStringLiteral("Desktop/ExamFiles/T - 2025-03-07 09-05"));
        QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("a.docx"))));
        // A share of 1.0 would tell the user that the whole set was saved.
        QVERIFY(!m_shares.contains(1.0));
    }

    // Names that leave the folder, or that Windows saves as another file or takes for a device,
    // are refused as the installer's are, before anything is downloaded; whatever else the set
    // names is refused with them.
    void refusesNamesThatLeaveTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("dot dot") << QStringLiteral("..");
        QTest::newRow("padded dot dot") << QStringLiteral(" .. ");
        QTest::newRow("trailing dot") << QStringLiteral("report.docx.");
        QTest::newRow("trailing dot and blank") << QStringLiteral("notes. ");
        QTest::newRow("device") << QStringLiteral("CON");
        QTest::newRow("device with an extension") << QStringLiteral("nul.docx");
        QTest::newRow("port in lower case") << QStringLiteral("com1.xlsx");
        QTest::newRow("printer port, superscript digit") << QStringLiteral("LPT\u00B9.txt");
        QTest::newRow("device before a blank") << QStringLiteral("AUX .pptx");
    }
    void refusesNamesThatLeaveTheFolder()
    {
        QFETCH(QString, name);
        // The good name comes first on purpose: with no call recorded, the check must have covered
        // all names before the first download.
        const SetDetail set = setWith(QStringLiteral("Refused"), {QStringLiteral("a.docx"), name});
        auto out = prepare(set);
        QVERIFY(out->done);
        QVERIFY2(out->error.contains(QStringLiteral("cannot be used")), qPrintable(out->error));
        QVERIFY(m_backend.calls.isEmpty());
        // No other test uses this title, so a folder found here could only come from the refused
        // set.
        QVERIFY(!QDir(m_files->folderFor(set, m_clock.now())).exists());
    }

    // Names that only look like a device or a trailing dot are kept as they are.
    void keepsNamesThatOnlyLookReserved()
    {
        // A device needs the whole name before the dot to match: CONSOLE is longer than CON, COM10
        // has two digits and LPT has none.
        const QStringList names{QStringLiteral("CONSOLE.docx"), QStringLiteral("COM10.xlsx"),
                                QStringLiteral("a.b.docx"), QStringLiteral("LPT.txt")};
        auto out = prepare(setWith(QStringLiteral("T"), names));
        QVERIFY(out->done);
        QVERIFY2(out->error.isEmpty(), qPrintable(out->error));
        for (const QString &name : names)
            QVERIFY2(QFile::exists(QDir(*out->folder).filePath(name)), qPrintable(name));
    }

    // Two assets that Windows would save as one file (the same name, or a name that becomes
    // the same once made safe, letter case aside): the later ones are numbered, none is lost.
    void assetsOfOneNameKeepEachTheirFile_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("saved");
        // The number goes before the extension, and each name keeps its own letter case.
        QTest::newRow("the same name")
            << QStringList{u"a.docx"_s, u"a.docx"_s, u"a.docx"_s}
            << QStringList{u"a.docx"_s, u"a (2).docx"_s, u"a (3).docx"_s};
        QTest::newRow("letter case aside") << QStringList{u"Budget.xlsx"_s, u"budget.XLSX"_s}
                                           << QStringList{u"Budget.xlsx"_s, u"budget (2).XLSX"_s};
        QTest::newRow("the same once safe") << QStringList{u"a:b.docx"_s, u"a?b.docx"_s}
                                            << QStringList{u"a_b.docx"_s, u"a_b (2).docx"_s};
        // The third asset would be "a (2).docx", but the second already has that name, so it moves
        // on to 3.
        QTest::newRow("a number already taken")
            << QStringList{u"a.docx"_s, u"a (2).docx"_s, u"a.docx"_s}
            << QStringList{u"a.docx"_s, u"a (2).docx"_s, u"a (3).docx"_s};
        QTest::newRow("no extension")
            << QStringList{u"notes"_s, u"notes"_s} << QStringList{u"notes"_s, u"notes (2)"_s};
    }
    void assetsOfOneNameKeepEachTheirFile()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, saved);
        const SetDetail set = setWith(QStringLiteral("T"), names);
        QCOMPARE(starterFileNames(set), saved);
        auto out = prepare(set);
        QVERIFY(out->done);
        QVERIFY2(out->error.isEmpty(), qPrintable(out->error));
        QCOMPARE(m_backend.calls.size(), names.size());
        for (qsizetype i = 0; i < saved.size(); ++i) {
            QFile file(QDir(*out->folder).filePath(saved[i]));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(saved[i]));
            // Each file must hold the id of its own asset, so two downloads written to one path
            // would show up here.
            QCOMPARE(file.readAll(), QByteArray::number(100 + i));
        }
    }

    void sameMinuteSharesTheFolder()
    {
        auto first = prepare(setWith(QStringLiteral("T"), {QStringLiteral("a.docx")}));
        // 09:05:41 becomes 09:05:51, still the same minute and so the same folder name. The second
        // run downloads again, which makes two calls.
        m_clock.advance(std::chrono::seconds(10));
        auto second = prepare(setWith(QStringLiteral("T"), {QStringLiteral("a.docx")}));
        QVERIFY(first->done && second->done);
        QCOMPARE(first->folder, second->folder);
        QCOMPARE(m_backend.calls.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestStarterFiles)
#include "test_starter_files.moc"
