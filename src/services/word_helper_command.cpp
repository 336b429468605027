/*
 * Turns the built-in helper scripts into command lines and wraps the platform's command in a
 * document. The PowerShell script is compacted, encoded as UTF-16LE and then base64, and passed as
 * one argument; the Python script is passed unchanged.
 */
#include "services/word_helper_command.h"

#include <QFile>

namespace zp {

namespace {

QString resourceText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A resource that cannot be opened gives the same empty text as an empty one.
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

QString wordHelperScript()
{
    return resourceText(QStringLiteral(":/word_helper/word_helper.ps1"));
}

QString writerHelperScript()
{
    return resourceText(QStringLiteral(":/word_helper/writer_helper.py"));
}

QString compactPowerShell(const QString &script)
{
    QString compact;
    compact.reserve(script.size());
    for (const QStringView line : QStringView(script).split(u'\n')) {
        const QStringView code = line.trimmed();
        // Tested after trimming, so indented comments go as well, and so does the carriage return
        // of a CRLF line. A comment after code stays: "  $x = 1 # n" becomes "$x = 1 # n".
        if (code.isEmpty() || code.startsWith(u'#')) {
            continue;
        }
        compact += code;
        compact += u'\n';
    }
    return compact;
}

QByteArray utf16le(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        // Low byte first: 'A' (0x0041) gives 41 00. Characters beyond 16 bits are already two
        // QChars, so each half is written in turn.
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

QStringList powerShellArguments(const QString &script)
{
    // The base64 text must directly follow -EncodedCommand as its value.
    return {QStringLiteral("-NoLogo"),          QStringLiteral("-NoProfile"),
            QStringLiteral("-NonInteractive"),  QStringLiteral("-STA"),
            QStringLiteral("-WindowStyle"),     QStringLiteral("Hidden"),
            QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
            QStringLiteral("-EncodedCommand"),  QString::fromLatin1(utf16le(script).toBase64())};
}

HelperCommand powerShellCommand(const QString &systemFolder)
{
    QString folder = systemFolder;
    // Adds the separator only when missing, so the folder works with or without a trailing
    // backslash.
    if (!folder.endsWith(QLatin1Char('\\'))) {
        folder += QLatin1Char('\\');
    }
    return {folder + QStringLiteral("WindowsPowerShell\\v1.0\\powershell.exe"),
            powerShellArguments(compactPowerShell(wordHelperScript()))};
}

HelperCommand writerHelperCommand(const QString &profileFolder)
{
    // -u: every reply line leaves at once, not when a buffer fills.
    return {QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-u"), QStringLiteral("-c"), writerHelperScript(),
             QStringLiteral("--profile"), profileFolder}};
}

std::shared_ptr<WordDocument> makePlatformWordDocument()
{
    return std::make_shared<HelperWordDocument>(platformWordHelperCommand());
}

} // namespace zp
