#include "core/service_kind.h"

#include <QTest>

using namespace zp;

class TestServiceKind : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void kinds_data()
    {
        QTest::addColumn<ServiceKind>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<uint>("color");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("typing")
            << ServiceKind::Typing << QStringLiteral("typing") << QStringLiteral("Real Typing Test")
            << QStringLiteral("Typing")
            << QStringLiteral("Nepali and English, marked word by word like the real exam")
            << QStringLiteral("keyboard_alt") << 0xFF3B82F6u
            << QStringList{
                   QStringLiteral("Open Computer test, then English typing or Nepali typing."),
                   QStringLiteral("Pick a test and press Start."),
                   QStringLiteral(
                       "Type the passage. Your speed, accuracy and marks are shown at the end.")};
        QTest::newRow("practical")
            << ServiceKind::Practical << QStringLiteral("practical")
            << QStringLiteral("Computer Skill Test") << QStringLiteral("Computer test")
            << QStringLiteral("Word, Excel, PowerPoint and Windows tasks on your own screen")
            << QStringLiteral("computer") << 0xFF8B5CF6u
            << QStringList{
                   QStringLiteral("Open Computer test, then Practical sets."),
                   QStringLiteral(
                       "Choose a set and press Start. Your screen is recorded while you work."),
                   QStringLiteral(
                       "Finish the tasks. Our system marks each one and shows you what to fix.")};
        QTest::newRow("discussion")
            << ServiceKind::Discussion << QStringLiteral("discussion")
            << QStringLiteral("Group Discussion") << QStringLiteral("Group discussion")
            << QStringLiteral("Speak up with three other candidates on a current topic")
            << QStringLiteral("groups") << 0xFF14B8A6u
            << QStringList{QStringLiteral("Open Group discussion and run the system check."),
                           QStringLiteral("Take your envelope: the topic and your seat."),
                           QStringLiteral("Join the 15-minute discussion. You get marks and "
                                          "feedback on what you said.")};
        QTest::newRow("interview")
            << ServiceKind::Interview << QStringLiteral("interview")
            << QStringLiteral("Mock Interview") << QStringLiteral("Mock interview")
            << QStringLiteral("A voice interview with a panel, marked answer by answer")
            << QStringLiteral("record_voice_over") << 0xFFF97316u
            << QStringList{QStringLiteral("Open Mock interview and run the system check."),
                           QStringLiteral("Choose the language and press Start."),
                           QStringLiteral("Answer the panel aloud. Every answer is marked, with "
                                          "feedback at the end.")};
    }
    void kinds()
    {
        QFETCH(ServiceKind, kind);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, label);
        QFETCH(QString, description);
        QFETCH(QString, icon);
        QFETCH(uint, color);
        QFETCH(QStringList, steps);
        const ServiceKindInfo &info = serviceInfo(kind);
        QCOMPARE(serviceKindName(kind), name);
        QCOMPARE(serviceKindText(kind), QStringLiteral("ServiceKind.") + name);
        QCOMPARE(info.title, title);
        QCOMPARE(serviceTitle(kind), title);
        QCOMPARE(info.label, label);
        QCOMPARE(info.description, description);
        QCOMPARE(info.icon, icon);
        QVERIFY(info.iconCodepoint >= 0xe000); // in the font's private-use area
        QCOMPARE(info.color, QRgb(color));
        QCOMPARE(serviceColor(kind).alpha(), 255);
        QCOMPARE(QStringList(info.steps.begin(), info.steps.end()), steps);
    }

    void orderIsTypingPracticalDiscussionInterview()
    {
        QStringList names;
        for (ServiceKind kind : kServiceKinds)
            names << serviceKindName(kind);
        QCOMPARE(names, (QStringList{QStringLiteral("typing"), QStringLiteral("practical"),
                                     QStringLiteral("discussion"), QStringLiteral("interview")}));
    }
};

QTEST_GUILESS_MAIN(TestServiceKind)
#include "test_service_kind.moc"
