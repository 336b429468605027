/*
 * Runs SystemPathOpener with a recording launcher, so nothing is really opened, and checks both
 * the paths it passes on and the error it gives for a file outside its roots.
 */
#include "recording_launcher.h"
#include "services/path_opener.h"
#include "task_outcome.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

using namespace zp;

namespace {

using zp::test::RecordingLauncher;
using zp::test::start;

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
        // The allowed roots come from a callback; here it names the temporary folder alone.
        SystemPathOpener opener(launcher, [&] { return QStringList{root.path()}; });

        auto folder = start(opener.openFolder(root.path()));
        auto opened = start(opener.openFile(file.fileName()));
        QTRY_VERIFY(folder->done && opened->done);
        QVERIFY(!folder->error && !opened->error);
        // The folder task was started first, so its launch is expected at index 0 and the file's
        // at index 1.
        QCOMPARE(launcher.starts.size(), 2);
        QCOMPARE(launcher.starts[0].arguments, QStringList{root.path()});
        // A file is launched by its canonical path, while the folder above is passed as it was
        // given.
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
        SystemPathOpener opener(launcher, [&] { return QStringList{root.path()}; });
        auto outcome = start(opener.openFile(file.fileName()));
        QTRY_VERIFY(outcome->done);
        // The error was caught in the outcome while the task ran; rethrowing it lets its type be
        // checked.
        QVERIFY_THROWS_EXCEPTION(OpenError, std::rethrow_exception(outcome->error));
        // The refusal has to come before any launch.
        QVERIFY(launcher.starts.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPathOpener)
#include "test_path_opener.moc"
