/*
 * Checks that SystemPathOpener starts the launcher for paths under its allowed folders and refuses
 * others with an OpenError. A recording launcher takes the place of the real one, so the tests
 * read the arguments and open no program. keep() turns each task's end into an Outcome that the
 * test polls.
 */
#include "recording_launcher.h"
#include "services/path_opener.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Must outlive the task that writes to it through a pointer.
struct Outcome {
    bool done = false;
    std::exception_ptr error;
};

// Awaits `task` and keeps its end; QCoro::waitFor hangs on a task that ends without suspending.
QCoro::Task<void> keep(QCoro::Task<void> task, Outcome *outcome)
{
    try {
        co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    // Set last, after a possible error is stored, so a test that sees done can rely on error.
    outcome->done = true;
}

} // namespace

class TestPathOpener : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void opensFilesAndFoldersThroughTheLauncher()
    {
        QTemporaryDir root;
        QFile file(root.filePath(QStringLiteral("Letter.docx")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        RecordingLauncher launcher;
        SystemPathOpener opener(launcher, [&] { return QStringList{root.path()}; });

        Outcome folder;
        Outcome opened;
        auto a = keep(opener.openFolder(root.path()), &folder);
        auto b = keep(opener.openFile(file.fileName()), &opened);
        QTRY_VERIFY(folder.done && opened.done);
        QVERIFY(!folder.error && !opened.error);
        QCOMPARE(launcher.starts.size(), 2);
        QCOMPARE(launcher.starts[0].arguments, QStringList{root.path()});
        // The launcher gets the file's canonical path, which differs from fileName() when the
        // temporary folder is reached through a symbolic link.
        QCOMPARE(launcher.starts[1].arguments,
                 QStringList{QFileInfo(file.fileName()).canonicalFilePath()});
    }

    void refusalReachesTheAwaitingCaller()
    {
        QTemporaryDir root;
        QTemporaryDir other;
        QFile file(other.filePath(QStringLiteral("Letter.docx")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        RecordingLauncher launcher;
        // Only root is allowed while the file lies in other, so it exists and can be refused for
        // its place alone.
        SystemPathOpener opener(launcher, [&] { return QStringList{root.path()}; });
        Outcome outcome;
        auto task = keep(opener.openFile(file.fileName()), &outcome);
        QTRY_VERIFY(outcome.done);
        QVERIFY_THROWS_EXCEPTION(OpenError, std::rethrow_exception(outcome.error));
        // The refusal must come before the launcher is started, not after.
        QVERIFY(launcher.starts.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPathOpener)
#include "test_path_opener.moc"
