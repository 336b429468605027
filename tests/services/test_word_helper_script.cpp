#include "services/helper_word_document.h"
#include "services/word_helper_command.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace zp;
using namespace Qt::StringLiterals;

// The PowerShell script cannot run here; what can go wrong before it reaches Windows is checked.
class TestWordHelperScript : public QObject {
    Q_OBJECT

    QString m_script;

    // The text of a function of the script, from its name to the next function.
    [[nodiscard]] QString functionBody(const QString &name) const
    {
        const qsizetype begin = m_script.indexOf(QStringLiteral("function %1").arg(name));
        if (begin < 0)
            return {};
        const qsizetype end = m_script.indexOf(QStringLiteral("\nfunction "), begin);
        return m_script.mid(begin, end < 0 ? -1 : end - begin);
    }

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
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
        for (const char *op : {"open", "reopen", "find", "text", "save", "focus", "exit", "handle",
                               "type", "close"}) {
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

    // Word refuses calls while it starts or shows a dialog; the script tries such calls again.
    void retriesWhileWordIsBusy()
    {
        const QRegularExpression codes(QStringLiteral("\\$script:busyCodes = @\\(([-0-9, ]+)\\)"));
        const QRegularExpressionMatch match = codes.match(m_script);
        QVERIFY(match.hasMatch());
        QSet<qint32> found;
        for (const QString &code : match.captured(1).split(QLatin1Char(','))) {
            bool ok = false;
            found.insert(code.trimmed().toInt(&ok));
            QVERIFY2(ok, qPrintable(code));
        }
        // RPC_E_CALL_REJECTED and RPC_E_SERVERCALL_RETRYLATER as PowerShell reads an HResult.
        QCOMPARE(found, (QSet<qint32>{qint32(0x80010001u), qint32(0x8001010Au)}));
        // The exception PowerShell throws wraps Word's own.
        QVERIFY(m_script.contains(QStringLiteral("$e = $e.InnerException")));

        // A few tries, whose pauses (doubling) end well within the shortest request's time-out.
        const auto number = [this](const char *name) {
            const QRegularExpression line(
                QStringLiteral("\\$script:%1 = (\\d+)\\n").arg(QLatin1String(name)));
            return line.match(m_script).captured(1).toInt();
        };
        const int tries = number("busyTries");
        const int pauseMs = number("busyPauseMs");
        QVERIFY2(tries >= 3 && tries <= 6, qPrintable(QString::number(tries)));
        QVERIFY(pauseMs > 0);
        const qint64 pausesMs = qint64(pauseMs) * ((qint64(1) << (tries - 1)) - 1);
        QVERIFY2(pausesMs * 2 < WordHelperTimeouts{}.text.count(),
                 qPrintable(QString::number(pausesMs)));
    }

    void wordCallsGoThroughTheRetry_data()
    {
        QTest::addColumn<QString>("call");
        for (const char *call :
             {"$script:word.Visible = $true", "Documents.Open(", "Documents.Add(", "SaveAs2(",
              "Content.Text", "$script:doc.Saved", "$script:doc.Save()", "Selection.TypeText(",
              "Selection.EndKey(", "$script:doc.Activate()", "ActiveWindow.Hwnd",
              "$owner.$name = $value", "$owner.($e.name) = $e.value", "$old = "}) {
            QTest::newRow(call) << QString::fromLatin1(call);
        }
    }

    // Every line that makes the call makes it inside Retry-Busy.
    void wordCallsGoThroughTheRetry()
    {
        QFETCH(QString, call);
        int lines = 0;
        for (const QString &line : m_script.split(QLatin1Char('\n'))) {
            if (!line.contains(call) || line.trimmed().startsWith(QLatin1Char('#')))
                continue;
            ++lines;
            QVERIFY2(line.contains(QStringLiteral("Retry-Busy {")), qPrintable(line));
        }
        QVERIFY2(lines > 0, qPrintable(call));
    }

    // The document the candidate opened again is looked for by its full path among the documents
    // of the helper's Word and of the Word running now, and taken up as an open takes up its
    // own: settings quiet, prepared, the cursor at the end.
    void findsTheDocumentOpenedAgainByItsPath()
    {
        const QString body = functionBody(QStringLiteral("Find-Doc"));
        QVERIFY(body.contains(QStringLiteral("[IO.Path]::GetFullPath([string]$req.path)")));
        QVERIFY(body.contains(QStringLiteral("GetActiveObject('Word.Application')")));
        QVERIFY(body.contains(QStringLiteral("foreach ($w in @($script:word, $r))")));
        QVERIFY(body.contains(QStringLiteral("[string]$d.FullName -eq $p")));
        QVERIFY(body.contains(QStringLiteral("return Open-Word $req")));
        QVERIFY(body.contains(QStringLiteral("throw $script:noDoc")));
        // Nothing is opened or made in its place, and no Word is started.
        QVERIFY(!body.contains(QStringLiteral("New-Object")));
        QVERIFY(!body.contains(QStringLiteral("Documents.Open(")));

        const QString open = functionBody(QStringLiteral("Open-Word"));
        QVERIFY(open.contains(QStringLiteral(
            "if (-not $script:doc) { $script:word = New-Object -ComObject Word.Application }")));
        const qsizetype held = open.indexOf(QStringLiteral("if ($script:doc) {\n    } elseif"));
        QVERIFY2(held >= 0, "a held document is opened again");
        QVERIFY(held < open.indexOf(QStringLiteral("Documents.Open($p)")));
        // An open starts from no document; a reopen has let go of it already.
        QVERIFY(m_script.contains(
            QStringLiteral("'open' { $script:doc = $null; Reply $id (Open-Word $req) }")));
    }

    // What the memory may hold is the fixed list of what Quiet-Word changes: the 19 options and
    // the auto-recover interval, and the 9 AutoCorrect settings, each with the value it sets.
    void theSettingsMemoryHoldsOnlyWhatTheHelperChanges()
    {
        QStringList found;
        const QRegularExpression list(QStringLiteral(
            "foreach \\(\\$n in @\\(([^)]*)\\)\\) \\{ \\$script:quiet\\[\"(\\w+)\\.\\$n\"\\] = "
            "\\$false \\}"));
        for (const QRegularExpressionMatch &m : list.globalMatch(m_script)) {
            static const QRegularExpression name(QStringLiteral("'(\\w+)'"));
            for (const QRegularExpressionMatch &n : name.globalMatch(m.captured(1)))
                found << m.captured(2) + u'.' + n.captured(1);
        }
        QVERIFY(m_script.contains(QStringLiteral("$script:quiet['Options.SaveInterval'] = 1\n")));
        found.insert(19, QStringLiteral("Options.SaveInterval"));
        const QStringList options{u"AutoFormatAsYouTypeReplaceQuotes"_s,
                                  u"AutoFormatAsYouTypeReplaceSymbols"_s,
                                  u"AutoFormatAsYouTypeReplaceOrdinals"_s,
                                  u"AutoFormatAsYouTypeReplaceFractions"_s,
                                  u"AutoFormatAsYouTypeReplaceHyperlinks"_s,
                                  u"AutoFormatAsYouTypeReplacePlainTextEmphasis"_s,
                                  u"AutoFormatAsYouTypeApplyBulletedLists"_s,
                                  u"AutoFormatAsYouTypeApplyNumberedLists"_s,
                                  u"AutoFormatAsYouTypeApplyHeadings"_s,
                                  u"AutoFormatAsYouTypeApplyBorders"_s,
                                  u"AutoFormatAsYouTypeApplyTables"_s,
                                  u"AutoFormatAsYouTypeDefineStyles"_s,
                                  u"AutoFormatAsYouTypeFormatListItemBeginning"_s,
                                  u"AutoFormatAsYouTypeApplyFirstIndents"_s,
                                  u"AutoFormatAsYouTypeApplyDates"_s,
                                  u"CheckSpellingAsYouType"_s,
                                  u"CheckGrammarAsYouType"_s,
                                  u"CheckGrammarWithSpelling"_s,
                                  u"ContextualSpeller"_s,
                                  u"SaveInterval"_s};
        const QStringList corrections{u"ReplaceText"_s,
                                      u"CorrectSentenceCaps"_s,
                                      u"CorrectDays"_s,
                                      u"CorrectInitialCaps"_s,
                                      u"CorrectCapsLock"_s,
                                      u"CorrectTableCells"_s,
                                      u"CorrectHangulAndAlphabet"_s,
                                      u"CorrectKeyboardSetting"_s,
                                      u"ReplaceTextFromSpellingChecker"_s};
        QStringList expected;
        for (const QString &n : options)
            expected << u"Options."_s + n;
        for (const QString &n : corrections)
            expected << u"AutoCorrect."_s + n;
        QCOMPARE(found, expected);

        // Quiet-Word sets that list and nothing else; the memory read back takes nothing else.
        const QString quiet = functionBody(QStringLiteral("Quiet-Word"));
        QVERIFY(quiet.contains(QStringLiteral("foreach ($k in $script:quiet.Keys)")));
        QCOMPARE(quiet.count(QStringLiteral("Remember-And-Set")), 1);
        const QString load = functionBody(QStringLiteral("Load-Memory"));
        QVERIFY(load.contains(QStringLiteral("$script:quiet.Contains($k)")));
        QVERIFY(load.contains(QStringLiteral("$e.value -is $script:quiet[$k].GetType()")));
        QCOMPARE(m_script.count(QStringLiteral("$script:memory[$k] = ")), 1);
    }

    // A damaged memory costs only the entries the damage hits: each entry is read on its own.
    void aDamagedSettingsMemoryKeepsWhatCanBeRead()
    {
        const QString load = functionBody(QStringLiteral("Load-Memory"));
        const qsizetype entries = load.indexOf(QStringLiteral("[regex]::Matches("));
        const qsizetype parsed = load.indexOf(QStringLiteral("$m.Value | ConvertFrom-Json"));
        QVERIFY(entries >= 0);
        QVERIFY(parsed > entries);
        // Its own try: a bad entry ends only itself.
        QCOMPARE(load.mid(entries, parsed - entries).count(QStringLiteral("try {")), 1);
        QCOMPARE(load.count(QStringLiteral("ConvertFrom-Json")), 1);
    }

    // The memory file is written whole under a new name and moved into place, and a link planted
    // under its name is neither read nor written through.
    void theSettingsMemoryIsNeverWrittenThroughALink()
    {
        QVERIFY(m_script.contains(
            QStringLiteral("function Is-Link($f) { [IO.File]::GetAttributes($f) -band 1024 }")));
        const QString save = functionBody(QStringLiteral("Save-Memory"));
        QVERIFY(save.contains(QStringLiteral("$t = \"$f.$([Guid]::NewGuid())\"")));
        QVERIFY(save.contains(QStringLiteral("[IO.File]::WriteAllText($t, ")));
        const qsizetype unlink =
            save.indexOf(QStringLiteral("if (Is-Link $f) { [IO.File]::Delete($f) }"));
        const qsizetype replace = save.indexOf(QStringLiteral("[IO.File]::Replace($t, $f, $null)"));
        QVERIFY(unlink >= 0);
        QVERIFY(replace > unlink);
        QVERIFY(save.contains(QStringLiteral("[IO.File]::Move($t, $f)")));
        // Nothing else in the script writes a file.
        QCOMPARE(m_script.count(QStringLiteral("WriteAllText(")), 1);
        QVERIFY(!m_script.contains(QStringLiteral("Set-Content")));
        QVERIFY(!m_script.contains(QStringLiteral("Out-File")));
        const QString load = functionBody(QStringLiteral("Load-Memory"));
        QVERIFY(load.indexOf(QStringLiteral("if (Is-Link $script:memoryFile) { return }")) <
                load.indexOf(QStringLiteral("ReadAllText(")));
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
