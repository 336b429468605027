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

    // The text of one function of the script, up to the next one.
    QString function(const QString &name) const
    {
        const qsizetype begin = m_script.indexOf(QStringLiteral("function %1").arg(name));
        if (begin < 0)
            return {};
        const qsizetype end = m_script.indexOf(QStringLiteral("\nfunction "), begin + 1);
        return m_script.mid(begin, end < 0 ? -1 : end - begin);
    }

    int number(const char *name) const
    {
        const QRegularExpression line(
            QStringLiteral("\\$script:%1 = (\\d+)\\n").arg(QLatin1String(name)));
        return line.match(m_script).captured(1).toInt();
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
        const QString body = function(QStringLiteral("Open-Word("));
        QVERIFY(!body.isEmpty());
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
        const int tries = number("busyTries");
        const int pauseMs = number("busyPauseMs");
        QVERIFY2(tries >= 3 && tries <= 6, qPrintable(QString::number(tries)));
        QVERIFY(pauseMs > 0);
        const qint64 pausesMs = qint64(pauseMs) * ((qint64(1) << (tries - 1)) - 1);
        QVERIFY2(pausesMs * 2 < WordHelperTimeouts{}.text.count(),
                 qPrintable(QString::number(pausesMs)));
    }

    // Word's first start (privacy notice, activation, an update) refuses calls for many seconds:
    // an open keeps trying against a deadline of its own that ends before the program gives up.
    void opensWithALongerBusyBudget()
    {
        const int budgetMs = number("openBusyMs");
        const qint64 ordinaryMs =
            qint64(number("busyPauseMs")) * ((qint64(1) << (number("busyTries") - 1)) - 1);
        QVERIFY2(budgetMs >= 10 * ordinaryMs, qPrintable(QString::number(budgetMs)));
        // What the open does besides waiting (Word's start, the settings, the document) needs
        // the rest of its time-out.
        QVERIFY2(budgetMs + 15000 <= WordHelperTimeouts{}.open.count(),
                 qPrintable(QString::number(budgetMs)));

        // The deadline is set first thing in an open (so reopen too) and cleared before every
        // other request and the last clean-up.
        const QString open = function(QStringLiteral("Open-Word("));
        const QString deadline = QStringLiteral(
            "$script:busyUntil = [DateTime]::UtcNow.AddMilliseconds($script:openBusyMs)");
        QVERIFY(open.contains(deadline));
        QVERIFY(open.indexOf(deadline) < open.indexOf(QStringLiteral("New-Object -ComObject")));
        const qsizetype loop = m_script.indexOf(QStringLiteral("foreach ($line in $input)"));
        const qsizetype cleared =
            m_script.indexOf(QStringLiteral("$script:busyUntil = $null"), loop);
        QVERIFY(cleared > loop);
        QVERIFY(cleared < m_script.indexOf(QStringLiteral("switch ($op)"), loop));
        const qsizetype last = m_script.lastIndexOf(QStringLiteral("$script:busyUntil = $null"));
        QVERIFY(last > cleared);
        QVERIFY(m_script.indexOf(QStringLiteral("Close-Word"), last) > last);

        // The retry asks the deadline, with pauses that never sleep past it and stay short.
        const QString retry = function(QStringLiteral("Retry-Busy("));
        QVERIFY(retry.contains(QStringLiteral(
            "$more = [DateTime]::UtcNow.AddMilliseconds($pause) -lt $script:busyUntil")));
        const QRegularExpression cap(QStringLiteral("\\[Math\\]::Min\\(\\$pause \\* 2, (\\d+)\\)"));
        const QRegularExpressionMatch capped = cap.match(retry);
        QVERIFY(capped.hasMatch());
        QVERIFY(capped.captured(1).toInt() * 10 <= budgetMs);
    }

    // The busy codes reach the candidate as what to do, from any request and from the save that
    // makes a new document, never as COM's "Call was rejected by callee.".
    void tellsTheCandidateWhatToDoWhileWordIsBusy()
    {
        QVERIFY(m_script.contains(
            QStringLiteral("$script:busyText = 'Close the message in Word and try again.'")));
        const QString text = function(QStringLiteral("Error-Text("));
        QVERIFY(text.contains(QStringLiteral("if (Is-Busy $record) { return $script:busyText }")));
        const qsizetype handler =
            m_script.indexOf(QStringLiteral("} catch {\n        $e = $_.Exception"));
        QVERIFY(handler >= 0);
        const QString reply = m_script.mid(
            handler,
            m_script.indexOf(QStringLiteral("Send @{ id = $id; ok = $false"), handler) - handler);
        QVERIFY2(reply.contains(QStringLiteral("$message = Error-Text $_")), qPrintable(reply));
        QVERIFY(!reply.contains(QStringLiteral("$message = $e")));
        const QString open = function(QStringLiteral("Open-Word("));
        QVERIFY(open.contains(QStringLiteral("$message = Error-Text $_")));
        QVERIFY(!open.contains(QStringLiteral("Exception.Message")));
    }

    // A new document is saved as the .docx its name says (12: wdFormatXMLDocument), not in
    // Word's default format, which may be .doc; the path Word gets has Windows' separators.
    void givesWordTheFormatAndThePathWindowsUses()
    {
        const QString open = function(QStringLiteral("Open-Word("));
        QVERIFY(open.contains(QStringLiteral("$script:doc.SaveAs2($p, 12)")));
        QCOMPARE(m_script.count(QStringLiteral("SaveAs2(")), 1);
        QVERIFY(open.contains(QStringLiteral("$p = [IO.Path]::GetFullPath([string]$req.path)")));
        // Every path taken from a request, so also one compared with a document's FullName.
        QCOMPARE(m_script.count(QStringLiteral("$req.path")),
                 m_script.count(QStringLiteral("[IO.Path]::GetFullPath([string]$req.path)")));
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
        const QString body = function(QStringLiteral("Find-Doc"));
        QVERIFY(body.contains(QStringLiteral("[IO.Path]::GetFullPath([string]$req.path)")));
        QVERIFY(body.contains(QStringLiteral("GetActiveObject('Word.Application')")));
        QVERIFY(body.contains(QStringLiteral("foreach ($w in @($script:word, $r))")));
        QVERIFY(body.contains(QStringLiteral("[string]$d.FullName -eq $p")));
        QVERIFY(body.contains(QStringLiteral("return Open-Word $req")));
        QVERIFY(body.contains(QStringLiteral("throw $script:noDoc")));
        // Nothing is opened or made in its place, and no Word is started.
        QVERIFY(!body.contains(QStringLiteral("New-Object")));
        QVERIFY(!body.contains(QStringLiteral("Documents.Open(")));

        const QString open = function(QStringLiteral("Open-Word"));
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
        const QString quiet = function(QStringLiteral("Quiet-Word"));
        QVERIFY(quiet.contains(QStringLiteral("foreach ($k in $script:quiet.Keys)")));
        QCOMPARE(quiet.count(QStringLiteral("Remember-And-Set")), 1);
        const QString load = function(QStringLiteral("Load-Memory"));
        QVERIFY(load.contains(QStringLiteral("$script:quiet.Contains($k)")));
        QVERIFY(load.contains(QStringLiteral("$e.value -is $script:quiet[$k].GetType()")));
        QCOMPARE(m_script.count(QStringLiteral("$script:memory[$k] = ")), 1);
    }

    // A damaged memory costs only the entries the damage hits: each entry is read on its own.
    void aDamagedSettingsMemoryKeepsWhatCanBeRead()
    {
        const QString load = function(QStringLiteral("Load-Memory"));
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
        const QString save = function(QStringLiteral("Save-Memory"));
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
        const QString load = function(QStringLiteral("Load-Memory"));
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
        // The script goes compacted.
        auto bytes = QByteArray::fromBase64Encoding(command.arguments.last().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
        QVERIFY(bytes);
        QCOMPARE(bytes.decoded, utf16le(compactPowerShell(m_script)));
        // Quoted program, a space before each argument, the terminating zero. Windows takes
        // 32,767 characters: a margin of over 6,700 (about 2,500 characters of script).
        qsizetype length = command.program.size() + 2 + 1;
        for (const QString &argument : command.arguments) {
            length += 1 + argument.size();
        }
        QVERIFY2(length <= 26000, qPrintable(QString::number(length)));
    }

    void compactsWithoutTouchingCode_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("compact");
        QTest::newRow("comment lines go")
            << QStringLiteral("# why\n$a = 1\n    # more\n") << QStringLiteral("$a = 1\n");
        QTest::newRow("indentation and blank lines go")
            << QStringLiteral("if ($a) {\n    $b = 2\n\n  \t\n}\n")
            << QStringLiteral("if ($a) {\n$b = 2\n}\n");
        QTest::newRow("a # inside code stays")
            << QStringLiteral("  $s = 'a # b' # note\n") << QStringLiteral("$s = 'a # b' # note\n");
        QTest::newRow("a continued line keeps its backtick")
            << QStringLiteral("Foo -A 1 `  \n    -B 2\n") << QStringLiteral("Foo -A 1 `\n-B 2\n");
        QTest::newRow("no final line end") << QStringLiteral("$a") << QStringLiteral("$a\n");
        QTest::newRow("nothing but comments") << QStringLiteral("# a\n\n") << QString();
    }

    void compactsWithoutTouchingCode()
    {
        QFETCH(QString, script);
        QFETCH(QString, compact);
        QCOMPARE(compactPowerShell(script), compact);
    }

    // Compacting cuts whole lines: text that spans lines would lose its indentation or a line
    // that starts with #.
    void hasNoTextSpanningLines()
    {
        QVERIFY(!m_script.contains(QStringLiteral("<#")));
        QVERIFY(
            !QRegularExpression(QStringLiteral("@['\"]\\s*$"), QRegularExpression::MultilineOption)
                 .match(m_script)
                 .hasMatch());
        for (const QString &line : m_script.split(QLatin1Char('\n'))) {
            if (line.trimmed().startsWith(QLatin1Char('#')))
                continue;
            QString code = line;
            code.remove(QRegularExpression(QStringLiteral("`.")));
            QVERIFY2(code.count(QLatin1Char('\'')) % 2 == 0, qPrintable(line));
            QVERIFY2(code.count(QLatin1Char('"')) % 2 == 0, qPrintable(line));
        }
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
