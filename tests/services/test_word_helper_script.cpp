#include "services/word_helper_command.h"

#include <QRegularExpression>
#include <QTest>

using namespace zp;

// The PowerShell script cannot run here; what can go wrong before it reaches Windows is checked.
class TestWordHelperScript : public QObject {
    Q_OBJECT

    QString m_script;

private slots:
    void initTestCase()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_script = wordHelperScript();
        QVERIFY(!m_script.isEmpty());
    }

    // -EncodedCommand carries one byte per character: anything else would be mangled.
    void isPlainAsciiWithLineFeeds()
    {
        for (qsizetype i = 0; i < m_script.size(); ++i) {
            const char16_t c = m_script.at(i).unicode();
            if (c == u'\r' || c > 0x7E || (c < 0x20 && c != u'\n')) {
                QFAIL(qPrintable(QStringLiteral("character %1 at %2").arg(int(c)).arg(i)));
            }
        }
    }

    void handlesEveryOp_data()
    {
        QTest::addColumn<QString>("op");
        // What the client sends, and what tests drive the helper with.
        for (const char *op :
             {"open", "reopen", "text", "save", "focus", "exit", "handle", "type", "close"}) {
            QTest::newRow(op) << QString::fromLatin1(op);
        }
    }

    void handlesEveryOp()
    {
        QFETCH(QString, op);
        const QRegularExpression branch(QStringLiteral("\\n\\s*'%1'\\s*\\{").arg(op));
        QVERIFY2(branch.match(m_script).hasMatch(), qPrintable(op));
    }

    void readsTheWayTheProtocolNeeds_data()
    {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("present");
        QTest::newRow("stops on errors")
            << QStringLiteral("$ErrorActionPreference = 'Stop'") << true;
        QTest::newRow("UTF-8 without BOM")
            << QStringLiteral("New-Object Text.UTF8Encoding $false") << true;
        QTest::newRow("reads the pipe") << QStringLiteral("foreach ($line in $input)") << true;
        QTest::newRow("flushes") << QStringLiteral("[Console]::Out.Flush()") << true;
        QTest::newRow("ready first")
            << QStringLiteral("Send @{ id = 0; ok = $true; ready = $true }") << true;
        QTest::newRow("literal paths") << QStringLiteral("Test-Path -LiteralPath $p") << true;
        QTest::newRow("no console reader") << QStringLiteral("[Console]::In") << false;
        QTest::newRow("nothing evaluated") << QStringLiteral("Invoke-Expression") << false;
    }

    void readsTheWayTheProtocolNeeds()
    {
        QFETCH(QString, needle);
        QFETCH(bool, present);
        QCOMPARE(m_script.contains(needle), present);
    }

    // Open serves reopen too: the cursor goes to the end of the opened document (wdStory), after
    // the document is open and before the reply, so the next keys follow the old text.
    void opensWithTheCursorAtTheEnd()
    {
        const qsizetype begin = m_script.indexOf(QStringLiteral("function Open-Word("));
        QVERIFY(begin >= 0);
        const qsizetype end = m_script.indexOf(QStringLiteral("\nfunction "), begin);
        const QString body = m_script.mid(begin, end < 0 ? -1 : end - begin);
        const qsizetype opened = body.indexOf(QStringLiteral("$script:word.Documents.Open($p)"));
        const qsizetype toEnd =
            body.indexOf(QStringLiteral("$script:doc.ActiveWindow.Selection.EndKey(6)"));
        const qsizetype replied = body.indexOf(QStringLiteral("return @{ ok = $true"));
        QVERIFY(opened >= 0);
        QVERIFY2(toEnd > opened, "the cursor is never put at the end");
        QVERIFY(replied > toEnd);
    }

    void commandLineFitsWindows()
    {
        const HelperCommand command = powerShellCommand(QStringLiteral("C:\\Windows\\system32"));
        QCOMPARE(command.program,
                 QStringLiteral("C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe"));
        const QStringList expected{QStringLiteral("-NoLogo"),          QStringLiteral("-NoProfile"),
                                   QStringLiteral("-NonInteractive"),  QStringLiteral("-STA"),
                                   QStringLiteral("-WindowStyle"),     QStringLiteral("Hidden"),
                                   QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
                                   QStringLiteral("-EncodedCommand")};
        QCOMPARE(command.arguments.mid(0, expected.size()), expected);
        // Quoted program, a space before each argument, the terminating zero.
        qsizetype length = command.program.size() + 2 + 1;
        for (const QString &argument : command.arguments) {
            length += 1 + argument.size();
        }
        QVERIFY2(length < 32767, qPrintable(QString::number(length)));
    }

    void encodedCommandRoundTrips()
    {
        const QString encoded = powerShellArguments(m_script).last();
        auto bytes = QByteArray::fromBase64Encoding(encoded.toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
        QVERIFY(bytes);
        QCOMPARE(bytes.decoded.size(), m_script.size() * 2);
        const QString back =
            QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.decoded.constData()),
                               bytes.decoded.size() / 2);
        QCOMPARE(back, m_script);
    }

    void utf16leBytes()
    {
        QCOMPARE(utf16le(QStringLiteral("Ab")), QByteArray("A\0b\0", 4));
        QCOMPARE(utf16le(QString(QChar(0x0928))), QByteArray("\x28\x09", 2));
        // The example of the protocol's framing: "dir" as PowerShell encodes it.
        QCOMPARE(utf16le(QStringLiteral("dir")).toBase64(), QByteArray("ZABpAHIA"));
    }
};

QTEST_GUILESS_MAIN(TestWordHelperScript)
#include "test_word_helper_script.moc"
