/*
 * Checks how folders are located, how names are made fit for use as folder names, and which URLs,
 * files and pages may be handed to the desktop. Folder tests run against a temporary home set
 * through the environment, which the tests share, so what one leaves there is seen by the next.
 * Opening tests use a recording launcher: an accepted item must produce exactly one xdg-open call
 * with the expected argument, and a refused one must throw OpenError without a launch. Most cases
 * come in pairs of a data function with the rows and a test function that runs once for each row.
 */
#include "core/platform.h"
#include "recording_launcher.h"
#include "services/system_opener.h"
#include "task_outcome.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace zp;

namespace {

using zp::test::finish;
using zp::test::RecordingLauncher;

// A failed QVERIFY in a helper returns only from the helper; the failure is recorded, but the
// calling test carries on.
void makeFolder(const QString &path)
{
    QVERIFY(QDir().mkpath(path));
}

void makeFile(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Everything below looks at this fake home, never the real one.
        qputenv("HOME", m_home.path().toUtf8());
        // With these variables unset, the configuration and cache folders are derived from HOME
        // and so lie inside the fake home.
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CACHE_HOME");
        qunsetenv("USERPROFILE");
    }
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        // The profile test sets this variable, and init runs before each data row, so no row or
        // later test inherits a profile.
        qunsetenv("USERPROFILE");
    }

    void safeName_data()
    {
        // Each forbidden or control character becomes one underscore, so the nine in the third row
        // give nine underscores.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("colon and slash")
            << QStringLiteral("Set 1: Word/Excel") << QStringLiteral("Set 1_ Word_Excel");
        QTest::newRow("question mark") << QStringLiteral("a?b") << QStringLiteral("a_b");
        QTest::newRow("every forbidden character")
            << QStringLiteral("<>:\"/\\|?*") << QStringLiteral("_________");
        QTest::newRow("tab inside") << QStringLiteral("a\tb") << QStringLiteral("a_b");
        // The NUL is appended as a QChar so that it is part of the string; it has to be replaced
        // like the newline.
        QTest::newRow("newline and NUL")
            << QStringLiteral("a\nb") + QChar(0) << QStringLiteral("a_b_");
        QTest::newRow("unit separator") << QStringLiteral("a\x1f") << QStringLiteral("a_");
        // The control range that is replaced ends below the space character, so 0x7f is kept.
        QTest::newRow("DEL stays") << QStringLiteral("a\x7f") << QStringLiteral("a\x7f");
        // Only the outer spaces go; the two between the words stay.
        QTest::newRow("trimmed") << QStringLiteral("  Typing  set ")
                                 << QStringLiteral("Typing  set");
        // A name with nothing left after trimming falls back to "Exam", so the result is not
        // empty.
        QTest::newRow("two spaces") << QStringLiteral("  ") << QStringLiteral("Exam");
        QTest::newRow("empty") << QString() << QStringLiteral("Exam");
        QTest::newRow("Devanagari kept")
            << QStringLiteral("\u0928\u0947\u092A\u093E\u0932\u0940 1")
            << QStringLiteral("\u0928\u0947\u092A\u093E\u0932\u0940 1");
        QTest::newRow("dots kept") << QStringLiteral("..") << QStringLiteral("..");
    }
    void safeName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(safeFolderName(name), expected);
    }

    void desktopFromProfile_data()
    {
        // The expected values are endings added to the profile path; an empty one means the
        // profile folder itself. In the second row no Documents folder exists, so documents falls
        // back to the profile while the desktop is found under OneDrive.
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("documents");
        QTest::newRow("both desktops: the first")
            << QStringList{QStringLiteral("Desktop"), QStringLiteral("OneDrive/Desktop"),
                           QStringLiteral("Documents")}
            << QStringLiteral("/Desktop") << QStringLiteral("/Documents");
        QTest::newRow("only the OneDrive desktop")
            << QStringList{QStringLiteral("OneDrive/Desktop")}
            << QStringLiteral("/OneDrive/Desktop") << QString();
        QTest::newRow("neither: the profile") << QStringList() << QString() << QString();
    }
    void desktopFromProfile()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, desktop);
        QFETCH(QString, documents);
        QTemporaryDir profile;
        for (const QString &folder : existing)
            makeFolder(profile.filePath(folder));
        // Set once the folders exist, since the lookup depends on what is on disk.
        qputenv("USERPROFILE", profile.path().toUtf8());
        QCOMPARE(DesktopPaths::desktop(), profile.path() + desktop);
        QCOMPARE(DesktopPaths::documents(), profile.path() + documents);
    }

    // The steps build on each other in one home: first no folders, then the default names, then
    // names from the XDG file. The first check needs a home in which no earlier test has made a
    // Desktop folder.
    void desktopFromXdgFoldersOfHome()
    {
        const QString home = m_home.path();
        // No Desktop folder at all: the home folder itself.
        QCOMPARE(DesktopPaths::desktop(), home);
        QCOMPARE(DesktopPaths::documents(), home);

        makeFolder(home + QStringLiteral("/Desktop"));
        makeFolder(home + QStringLiteral("/Documents"));
        QCOMPARE(DesktopPaths::desktop(), home + QStringLiteral("/Desktop"));
        QCOMPARE(DesktopPaths::documents(), home + QStringLiteral("/Documents"));

        // Named XDG folders win when they exist.
        makeFolder(home + QStringLiteral("/.config"));
        // XDG_CONFIG_HOME is unset, so the file is looked for under .config in the home folder.
        QFile dirs(home + QStringLiteral("/.config/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write(
            "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
        // Closing writes the text to disk before the lookup reads it.
        dirs.close();
        makeFolder(home + QStringLiteral("/Schreibtisch"));
        makeFolder(home + QStringLiteral("/Dokumente"));
        QCOMPARE(DesktopPaths::desktop(), home + QStringLiteral("/Schreibtisch"));
        QCOMPARE(DesktopPaths::documents(), home + QStringLiteral("/Dokumente"));
        // The file is removed so that later lookups in the shared home don't follow it. The
        // folders made here stay.
        QVERIFY(dirs.remove());
    }

    void userTempFolderIsPrivateAndPerUser()
    {
        const QString expected = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                                 QStringLiteral("/tmp");
        // Makes sure the cache path follows the fake home before its permissions are changed.
        QVERIFY(expected.startsWith(m_home.path()));
        makeFolder(expected);
        // The folder is made beforehand with read, write and execute for everyone, one hex digit
        // for each class, so the test shows that an existing folder is narrowed and not just that
        // a new one is created with tight permissions.
        QVERIFY(QFile::setPermissions(expected, QFile::Permissions(0x7777)));

        const QString folder = userTempFolder();
        QCOMPARE(folder, expected);
        // Qt reports the owner and the current user separately. Both have full access here because
        // the user running the test owns the folder, while the group and other bits must be clear.
        QCOMPARE(QFileInfo(folder).permissions() & QFile::Permissions(0x7777),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                     QFile::WriteUser | QFile::ExeUser);
        QVERIFY(workingFolders().contains(folder));
    }

    void userTempFolderRefusesALink()
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                               QStringLiteral("/tmp");
        // The folder left by the test before has to go, as a link can't be created under a name in
        // use. Its parent must remain to hold the link.
        QDir(folder).removeRecursively();
        QTemporaryDir elsewhere;
        QVERIFY(QFile::link(elsewhere.path(), folder));
        // The link points at an existing folder, so a check that merely follows it would find
        // nothing wrong; the link itself has to be noticed.
        QVERIFY_THROWS_EXCEPTION(OpenError, (void)userTempFolder());
        // This removes the link, not the folder it points to, and frees the path for later calls.
        QVERIFY(QFile::remove(folder));
    }

    void urlAllowList_data()
    {
        // Accepted are http and https with a host, and mailto with a single plain address. The
        // scheme is compared without regard to case, and a text without a scheme is refused, not
        // completed.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << QStringLiteral("https://psc.gov.np/notice?id=3") << true;
        QTest::newRow("http") << QStringLiteral("http://127.0.0.1:8787/download") << true;
        QTest::newRow("upper-case scheme") << QStringLiteral("HTTPS://example.com") << true;
        QTest::newRow("mailto") << QStringLiteral("mailto:support@example.com") << true;
        QTest::newRow("mailto without address") << QStringLiteral("mailto:") << false;
        // Mail programs act on these parameters (attachments, extra recipients).
        QTest::newRow("mailto with an attachment")
            << QStringLiteral("mailto:support@example.com?attach=/home/me/.ssh/id_rsa") << false;
        QTest::newRow("mailto with a body")
            << QStringLiteral("mailto:a@example.com?body=x") << false;
        QTest::newRow("mailto to two")
            << QStringLiteral("mailto:a@example.com,b@example.com") << false;
        // Three slashes leave the host empty, and the rest is only a path.
        QTest::newRow("http without host") << QStringLiteral("http:///etc/passwd") << false;
        QTest::newRow("file") << QStringLiteral("file:///C:/Windows/System32/calc.exe") << false;
        QTest::newRow("UNC path") << QStringLiteral("\\\\server\\share\\run.exe") << false;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("search-ms")
            << QStringLiteral("search-ms:query=x&crumb=location:\\\\evil") << false;
        QTest::newRow("ms-settings") << QStringLiteral("ms-settings:regionlanguage") << false;
        QTest::newRow("custom scheme") << QStringLiteral("myapp://open/thing") << false;
        QTest::newRow("no scheme") << QStringLiteral("www.example.com") << false;
        QTest::newRow("relative") << QStringLiteral("/download") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void urlAllowList()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        // The predicate is checked apart from openUrl, and both must agree on each row.
        QCOMPARE(isOpenableUrl(QUrl(url)), allowed);
        RecordingLauncher launcher;
        if (allowed) {
            finish(openUrl(QUrl(url), launcher));
            QCOMPARE(launcher.starts.size(), 1);
            QCOMPARE(launcher.starts[0].program, QStringLiteral("xdg-open"));
            // The URL is passed as a single argument in its fully encoded form.
            QCOMPARE(launcher.starts[0].arguments,
                     QStringList{QUrl(url).toString(QUrl::FullyEncoded)});
        } else {
            // The check works only because finish lets the exception of the task through to its
            // caller.
            QVERIFY_THROWS_EXCEPTION(OpenError, finish(openUrl(QUrl(url), launcher)));
            QVERIFY(launcher.starts.isEmpty());
        }
    }

    void fileTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("allowed");
        // The file name doubles as the row name, so a failure shows which type it was. "a.DOCX"
        // shows that case doesn't matter.
        for (const char *ok : {"a.docx", "a.DOCX", "b.xlsx", "c.pptx", "notes.txt", "paper.pdf",
                               "shot.png", "photo.jpeg", "clip.mp4", "data.csv", "old.doc"})
            QTest::newRow(ok) << QString::fromLatin1(ok) << true;
        // The last extension decides, so "a.docx.exe" counts as exe. ".docx" is refused because
        // nothing stands before the dot, and "noext" because it has no type.
        for (const char *bad : {"setup.exe", "run.bat", "run.cmd", "x.js", "x.vbs", "x.ps1",
                                "link.lnk", "app.desktop", "x.sh", "macro.docm", "macro.xlsm",
                                "page.html", "x.svg", "noext", ".docx", "a.docx.exe"})
            QTest::newRow(bad) << QString::fromLatin1(bad) << false;
    }
    void fileTypes()
    {
        QFETCH(QString, name);
        QFETCH(bool, allowed);
        QCOMPARE(isOpenableFileName(name), allowed);
    }

    void openFileOnlyInsideTheRoots()
    {
        QTemporaryDir base;
        const QString root = base.filePath(QStringLiteral("ExamFiles"));
        makeFolder(root + QStringLiteral("/Set 1"));
        makeFile(root + QStringLiteral("/Set 1/Sales.xlsx"));
        makeFile(root + QStringLiteral("/Set 1/setup.exe"));
        makeFile(base.filePath(QStringLiteral("outside.docx")));
        // The link lies inside the root and has an accepted type, but its target is outside the
        // root.
        QVERIFY(QFile::link(base.filePath(QStringLiteral("outside.docx")),
                            root + QStringLiteral("/Set 1/link.docx")));

        RecordingLauncher launcher;
        // The single launch made here is the baseline; the count is compared with it again after
        // the refusals.
        finish(openFile(root + QStringLiteral("/Set 1/Sales.xlsx"), {root}, launcher));
        QCOMPARE(launcher.starts.size(), 1);
        QCOMPARE(launcher.starts[0].program, QStringLiteral("xdg-open"));
        QCOMPARE(
            launcher.starts[0].arguments,
            QStringList{QFileInfo(root + QStringLiteral("/Set 1/Sales.xlsx")).canonicalFilePath()});

        // Each path fails for its own reason: a refused type, a place outside the root, a way out
        // through "..", a link that leads out, a missing file, and a folder in place of a file.
        const QStringList refused{
            root + QStringLiteral("/Set 1/setup.exe"),
            base.filePath(QStringLiteral("outside.docx")),
            root + QStringLiteral("/Set 1/../../outside.docx"),
            root + QStringLiteral("/Set 1/link.docx"),
            root + QStringLiteral("/Set 1/missing.docx"),
            root + QStringLiteral("/Set 1"),
        };
        for (const QString &path : refused) {
            QVERIFY_THROWS_EXCEPTION(OpenError, finish(openFile(path, {root}, launcher)));
        }
        // Still only the launch from the accepted file, so none of the refused paths reached the
        // launcher.
        QCOMPARE(launcher.starts.size(), 1);
    }

    // A link's own name passes the type check; what it points at must pass too, since that is
    // what the desktop opens.
    void linksAreJudgedByTheirTarget_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target");
        // Selects the function under test: openLocalPage for true, openFile for false.
        QTest::addColumn<bool>("page");
        QTest::newRow("document to a desktop entry")
            << QStringLiteral("innocent.pdf") << QStringLiteral("evil.desktop") << false;
        QTest::newRow("document to a shell script")
            << QStringLiteral("Sales.xlsx") << QStringLiteral("run.sh") << false;
        QTest::newRow("document to a file without a type")
            << QStringLiteral("notes.txt") << QStringLiteral("payload") << false;
        QTest::newRow("page to a shell script")
            << QStringLiteral("Paper 1.html") << QStringLiteral("run.sh") << true;
        QTest::newRow("page to a desktop entry")
            << QStringLiteral("Paper 1.html") << QStringLiteral("evil.desktop") << true;
    }
    void linksAreJudgedByTheirTarget()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(bool, page);
        QTemporaryDir base;
        const QString root = base.filePath(QStringLiteral("ExamFiles"));
        makeFolder(root);
        // The target lies inside the allowed folder: only its type gives it away.
        makeFile(root + QLatin1Char('/') + target);
        // The first argument is the existing file, the second the link to create.
        QVERIFY(QFile::link(root + QLatin1Char('/') + target, root + QLatin1Char('/') + link));

        RecordingLauncher launcher;
        const QString path = root + QLatin1Char('/') + link;
        if (page)
            QVERIFY_THROWS_EXCEPTION(OpenError, finish(openLocalPage(path, root, launcher)));
        else
            QVERIFY_THROWS_EXCEPTION(OpenError, finish(openFile(path, {root}, launcher)));
        QVERIFY(launcher.starts.isEmpty());
    }

    // The counterpart of the refusals above: when the target has an accepted type and lies inside
    // the root, the link works, but the launcher receives the path of the target and not that of
    // the link.
    void aLinkToAnOpenableFileOpensItsTarget()
    {
        QTemporaryDir base;
        const QString root = base.filePath(QStringLiteral("ExamFiles"));
        makeFolder(root);
        makeFile(root + QStringLiteral("/Sales.xlsx"));
        makeFile(root + QStringLiteral("/Paper.html"));
        QVERIFY(
            QFile::link(root + QStringLiteral("/Sales.xlsx"), root + QStringLiteral("/a.xlsx")));
        QVERIFY(
            QFile::link(root + QStringLiteral("/Paper.html"), root + QStringLiteral("/b.html")));

        RecordingLauncher launcher;
        finish(openFile(root + QStringLiteral("/a.xlsx"), {root}, launcher));
        finish(openLocalPage(root + QStringLiteral("/b.html"), root, launcher));
        QCOMPARE(launcher.starts.size(), 2);
        QCOMPARE(launcher.starts[0].arguments,
                 QStringList{QFileInfo(root + QStringLiteral("/Sales.xlsx")).canonicalFilePath()});
        // Pages are passed as a file URL, unlike documents, which are passed as a plain path.
        QCOMPARE(
            launcher.starts[1].arguments,
            QStringList{QUrl::fromLocalFile(
                            QFileInfo(root + QStringLiteral("/Paper.html")).canonicalFilePath())
                            .toString(QUrl::FullyEncoded)});
    }

    // The folders a Windows build falls back to, with its separator.
    void windowsFoldersUseBackslashes_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("documents");
        // The expected form of the temporary folder. The test hands the same folder over with
        // forward slashes, so the layout has to convert them.
        const QString temp = QStringLiteral("C:\\Users\\me\\AppData\\Local\\Temp");
        QTest::newRow("no profile: the temporary folder") << QString() << temp << temp;
        // The test relies on this profile having no Desktop or Documents folder on the machine, so
        // both lookups end at the profile itself.
        QTest::newRow("a profile without its folders: the profile")
            << QStringLiteral("C:\\Users\\me") << QStringLiteral("C:\\Users\\me")
            << QStringLiteral("C:\\Users\\me");
    }
    void windowsFoldersUseBackslashes()
    {
        QFETCH(QString, profile);
        QFETCH(QString, desktop);
        QFETCH(QString, documents);
        // Qt writes the temporary folder with slashes.
        const FolderLayout layout =
            zp::windowsFolderLayout(QStringLiteral("C:/Users/me/AppData/Local/Temp"));
        QCOMPARE(desktopFolder(profile, layout), desktop);
        QCOMPARE(documentsFolder(profile, layout), documents);
        // The separator comes from the layout as well: "C:\Users\me" and "ExamFiles" join to
        // "C:\Users\me\ExamFiles".
        QCOMPARE(joinPath(desktopFolder(profile, layout), QStringLiteral("ExamFiles"), layout),
                 desktop + QStringLiteral("\\ExamFiles"));
    }

    void openFolderOnlyForFolders()
    {
        QTemporaryDir base;
        makeFile(base.filePath(QStringLiteral("file.docx")));
        RecordingLauncher launcher;
        finish(openFolder(base.path(), launcher));
        QCOMPARE(launcher.starts.size(), 1);
        QCOMPARE(launcher.starts[0].program, QStringLiteral("xdg-open"));
        // The folder path is passed on as it was given.
        QCOMPARE(launcher.starts[0].arguments, QStringList{base.path()});
        // An existing file is refused although its type would be accepted by openFile, and so is a
        // path where nothing exists.
        QVERIFY_THROWS_EXCEPTION(
            OpenError, finish(openFolder(base.filePath(QStringLiteral("file.docx")), launcher)));
        QVERIFY_THROWS_EXCEPTION(
            OpenError, finish(openFolder(base.filePath(QStringLiteral("missing")), launcher)));
        QCOMPARE(launcher.starts.size(), 1);
    }

    void openLocalPageOnlyForOwnHtml()
    {
        QTemporaryDir base;
        const QString root = base.filePath(QStringLiteral("print"));
        makeFolder(root);
        // The space in the name makes the encoding visible: the URL has to carry it as %20.
        makeFile(root + QStringLiteral("/Paper 1.html"));
        makeFile(root + QStringLiteral("/Paper.pdf"));
        makeFile(base.filePath(QStringLiteral("other.html")));
        RecordingLauncher launcher;
        finish(openLocalPage(root + QStringLiteral("/Paper 1.html"), root, launcher));
        QCOMPARE(launcher.starts.size(), 1);
        QCOMPARE(
            launcher.starts[0].arguments,
            QStringList{QUrl::fromLocalFile(
                            QFileInfo(root + QStringLiteral("/Paper 1.html")).canonicalFilePath())
                            .toString(QUrl::FullyEncoded)});
        QVERIFY(launcher.starts[0].arguments[0].startsWith(QStringLiteral("file:///")));
        // The PDF is in the right folder but isn't a page, and other.html below is a page outside
        // the folder, so the two conditions are tested one at a time.
        QVERIFY_THROWS_EXCEPTION(
            OpenError, finish(openLocalPage(root + QStringLiteral("/Paper.pdf"), root, launcher)));
        QVERIFY_THROWS_EXCEPTION(
            OpenError,
            finish(openLocalPage(base.filePath(QStringLiteral("other.html")), root, launcher)));
        QCOMPARE(launcher.starts.size(), 1);
    }

private:
    // Lives as long as the test object, so the folder HOME points to exists throughout the run and
    // is deleted at the end.
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "test_platform.moc"
