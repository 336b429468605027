/*
 * Checks how a task's buttons are worked out from its text, its category and the files of its set.
 * firstTaskOfEachFile gives files to tasks, and actionsForTask takes that map and returns the
 * buttons for one task; describe turns them into strings so that a whole list can be compared at
 * once. The file category, the test for file or folder work and the choice of place are also
 * checked on their own with data rows. All of it works on values in memory, without a disk or a
 * window.
 */
#include "features/practical/task_actions.h"

#include <QTest>

using namespace zp;

namespace {

SetTask task(qint64 number, const QString &category, const QString &instructions)
{
    SetTask t;
    t.id = QStringLiteral("t%1").arg(number);
    t.number = number;
    t.category = category;
    t.instructions = instructions;
    return t;
}

SetAsset asset(qint64 id, const QString &name)
{
    SetAsset a;
    a.id = id;
    a.filename = name;
    return a;
}

// Buttons as text: "file:<name>" or "place:<kind>".
QStringList describe(const TaskActions &actions)
{
    QStringList out;
    for (const auto &action : actions) {
        // dynamic_cast gives null for another type, so each action lands in the branch of its own
        // kind. An action of neither kind adds nothing to the list, so a new kind needs a branch
        // here to be seen by the tests.
        if (const auto *file = dynamic_cast<const OpenFileAction *>(action.get())) {
            out << QStringLiteral("file:") + file->fileName;
        } else if (const auto *place = dynamic_cast<const OpenLocationAction *>(action.get())) {
            // The number is the value of the PlaceKind enumerator, so reordering that enum changes
            // the text tests expect, such as "place:0".
            out << QStringLiteral("place:%1").arg(static_cast<int>(place->place));
        }
    }
    return out;
}

} // namespace

class TestTaskActions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void categoryOfFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category"); // empty: none
        QTest::newRow("docx") << QStringLiteral("Letter.docx") << QStringLiteral("word");
        QTest::newRow("upper-case RTF") << QStringLiteral("a.RTF") << QStringLiteral("word");
        QTest::newRow("odt") << QStringLiteral("a.odt") << QStringLiteral("word");
        QTest::newRow("csv") << QStringLiteral("data.csv") << QStringLiteral("excel");
        QTest::newRow("ods") << QStringLiteral("data.ods") << QStringLiteral("excel");
        // Only the part after the last dot decides: "a.docx.pptx" counts as pptx, and "x." has
        // nothing after its dot and so no category.
        QTest::newRow("last dot counts")
            << QStringLiteral("a.docx.pptx") << QStringLiteral("powerpoint");
        QTest::newRow("odp") << QStringLiteral("talk.odp") << QStringLiteral("powerpoint");
        QTest::newRow("text") << QStringLiteral("notes.txt") << QString();
        QTest::newRow("no extension") << QStringLiteral("README") << QString();
        QTest::newRow("trailing dot") << QStringLiteral("x.") << QString();
    }
    void categoryOfFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, category);
        // Needs the zp:: prefix, because inside the class the plain name finds this test slot and
        // not the function under test.
        const auto got = zp::categoryOfFile(name);
        QCOMPARE(got.value_or(QString()), category);
        // Tells a missing category from one that is present but empty, which value_or alone would
        // make look the same.
        QCOMPARE(got.has_value(), !category.isEmpty());
    }

    void givesEachFileToATask()
    {
        SetDetail set;
        set.tasks = {task(1, QStringLiteral("excel"), QStringLiteral("Make a chart.")),
                     task(2, QStringLiteral("word"), QStringLiteral("Type a letter.")),
                     task(3, QStringLiteral("excel"), QStringLiteral("Open budget.xlsx and sum.")),
                     task(4, QStringLiteral("word"), QStringLiteral("Format it."))};
        set.assets = {
            asset(1, QStringLiteral("Budget.xlsx")), asset(2, QStringLiteral("report.docx")),
            asset(3, QStringLiteral("notes.txt")), asset(4, QStringLiteral("Sales.xlsx"))};
        // Task 3 names budget.xlsx, so it gets Budget.xlsx, letter case aside, although task 1 is
        // the first excel task. The files no task names go to the first task of their category:
        // Sales.xlsx to 1 and report.docx to 2. notes.txt has no category and is left out of the
        // map.
        const QHash<QString, qint64> expected{{QStringLiteral("Budget.xlsx"), 3},
                                              {QStringLiteral("report.docx"), 2},
                                              {QStringLiteral("Sales.xlsx"), 1}};
        const auto owners = firstTaskOfEachFile(set);
        QCOMPARE(owners, expected);
        QCOMPARE(describe(actionsForTask(set, set.tasks[2], owners)),
                 QStringList{QStringLiteral("file:Budget.xlsx")});
        QCOMPARE(describe(actionsForTask(set, set.tasks[0], owners)),
                 QStringList{QStringLiteral("file:Sales.xlsx")});
        // Task 4 is a word task too, but report.docx already belongs to task 2 and the text names
        // no file, so the list is empty.
        QCOMPARE(describe(actionsForTask(set, set.tasks[3], owners)), QStringList{});
    }

    void filesComeInAssetOrderBeforeTheLocation()
    {
        SetDetail set;
        // The text names b.docx before a.docx, yet the buttons follow the order of the assets.
        // "save it as" is what adds the location button after them.
        set.tasks = {task(7, QStringLiteral("word"),
                          QStringLiteral("Merge b.docx into a.docx, then save it as Final."))};
        set.assets = {asset(1, QStringLiteral("a.docx")), asset(2, QStringLiteral("b.docx"))};
        QCOMPARE(describe(actionsForTask(set, set.tasks[0], firstTaskOfEachFile(set))),
                 (QStringList{QStringLiteral("file:a.docx"), QStringLiteral("file:b.docx"),
                              QStringLiteral("place:0")}));
    }

    void filesThatRunCodeGetNoButton()
    {
        SetDetail set;
        // The task names all four files, so being named is not enough to get a button. In
        // "letter.docm.lnk" the last extension counts, not the docm before it.
        set.tasks = {task(1, QStringLiteral("word"),
                          QStringLiteral("Use letter.docm.lnk, setup.bat, data.xlsx and "
                                         "run.desktop."))};
        set.assets = {asset(1, QStringLiteral("letter.docm.lnk")),
                      asset(2, QStringLiteral("setup.bat")), asset(3, QStringLiteral("data.xlsx")),
                      asset(4, QStringLiteral("run.desktop"))};
        QCOMPARE(describe(actionsForTask(set, set.tasks[0], firstTaskOfEachFile(set))),
                 QStringList{QStringLiteral("file:data.xlsx")});
    }

    void locationButtons_data()
    {
        QTest::addColumn<QString>("instructions");
        QTest::addColumn<bool>("about");
        QTest::addColumn<int>("place");
        const int exam = static_cast<int>(PlaceKind::examFolder);
        const int desktop = static_cast<int>(PlaceKind::desktop);
        const int documents = static_cast<int>(PlaceKind::documents);
        QTest::newRow("new folder on the Desktop")
            << QStringLiteral("Create a new folder named Reports on the Desktop.") << true
            << desktop;
        QTest::newRow("save as in Documents")
            << QStringLiteral("Save the workbook as Final in Documents.") << true << documents;
        QTest::newRow("rename") << QStringLiteral("Rename Sheet1 to Sales.") << true << exam;
        // The 44 letters and the two spaces around them put 46 characters between "Create" and
        // "folder", within the limit. The next row has 51 letters, so 53 characters, and no longer
        // matches.
        QTest::newRow("within 50 characters")
            << QStringLiteral("Create %1 folder").arg(QString(44, QLatin1Char('x'))) << true
            << exam;
        QTest::newRow("more than 50 characters")
            << QStringLiteral("Create %1 folder").arg(QString(51, QLatin1Char('x'))) << false
            << exam;
        QTest::newRow("across lines") << QStringLiteral("Add a\nnew\nworkbook.") << true << exam;
        // "Rename" makes it file work, but "desktops" and "document" are not the whole words
        // Desktop and Documents, so the place falls back to the exam folder.
        QTest::newRow("whole words: desktops, document")
            << QStringLiteral("Rename the file on desktops in the document.") << true << exam;
        QTest::newRow("creat spelling") << QStringLiteral("Creat the file") << true << exam;
        QTest::newRow("renamed is not rename")
            << QStringLiteral("The renamed sheet.") << false << exam;
        QTest::newRow("save without as") << QStringLiteral("Save the file.") << false << exam;
        QTest::newRow("Devanagari")
            << QStringLiteral("डेस्कटपमा नयाँ फोल्डर बनाउनुहोस्") << false << exam;
    }
    void locationButtons()
    {
        QFETCH(QString, instructions);
        QFETCH(bool, about);
        QFETCH(int, place);
        // The category is the same for each row, so only the instructions can change the outcome.
        const SetTask t = task(1, QStringLiteral("file"), instructions);
        QCOMPARE(isAboutFilesOrFolders(t), about);
        // Checked for rows that are not about files as well: placeFor still answers, with the exam
        // folder.
        QCOMPARE(static_cast<int>(placeFor(t)), place);
    }
};

QTEST_GUILESS_MAIN(TestTaskActions)
#include "test_task_actions.moc"
