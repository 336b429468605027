#pragma once

#include "services/helper_word_document.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace zp {

// The built-in helper scripts, as the program carries them.
[[nodiscard]] QString wordHelperScript();
[[nodiscard]] QString writerHelperScript();

// The script without its comment lines, indentation and blank lines: the command line that
// carries it is limited. Its lines are cut whole, so it must have no here-strings or block
// comments (whose lines are not code) and no quoted text that spans lines.
[[nodiscard]] QString compactPowerShell(const QString &script);
// The script's UTF-16LE bytes: PowerShell's -EncodedCommand takes their base64.
[[nodiscard]] QByteArray utf16le(const QString &text);
// PowerShell's arguments for running `script` hidden from an encoded command, in this order.
[[nodiscard]] QStringList powerShellArguments(const QString &script);
// PowerShell under the Windows system folder, never looked up on the search path: a planted
// powershell.exe beside the program or in the working folder would run otherwise.
[[nodiscard]] HelperCommand powerShellCommand(const QString &systemFolder);
// Debian's python (the one python3-uno is built for) with the Writer helper and a private
// LibreOffice profile kept in `profileFolder`.
[[nodiscard]] HelperCommand writerHelperCommand(const QString &profileFolder);

// This platform's helper: Word through PowerShell on Windows, Writer elsewhere.
[[nodiscard]] HelperCommand platformWordHelperCommand();
[[nodiscard]] std::shared_ptr<WordDocument> makePlatformWordDocument();

} // namespace zp
