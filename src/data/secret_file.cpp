/*
 * Reads, writes and removes one small text file whose content a SecretProtector may seal. A read
 * goes by the file's prefix: sealed content is decoded and unprotected, anything else is taken as
 * plain text and, when protection is at hand, written back, so a read can change the disk. A write
 * fills a neighbouring temporary file and then puts it in the place of the real one.
 * DeferredProtector builds its protector on the first call, whichever method that is.
 */
#include "data/secret_file.h"

#include "data/private_file.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace zp {

namespace {

// Standard alphabet with padding, nothing else: the decoder of QByteArray would accept a
// missing padding, and a damaged file must read as none, not as some other bytes.
bool isStrictBase64(QByteArrayView text)
{
    // Empty text passes, so a file holding just the prefix reaches the protector as zero bytes.
    if (text.size() % 4 != 0) {
        return false;
    }
    qsizetype padding = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '=') {
            ++padding;
            continue;
        }
        const bool inAlphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '+' || c == '/';
        // Nothing but '=' may follow the first '=': "QQ==" passes, "Q=Q=" does not.
        if (!inAlphabet || padding > 0) {
            return false;
        }
    }
    return padding <= 2;
}

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return {};
    }
    return text;
}

} // namespace

SecretProtector &DeferredProtector::protector() const
{
    // Concurrent first calls build one protector between them; if m_make throws, the flag stays
    // unset and the next call tries again.
    std::call_once(m_once, [this] {
        m_protector = m_make();
        if (!m_protector)
            m_protector = std::make_unique<NoProtector>();
    });
    return *m_protector;
}

SecretFile::SecretFile(QString path, SecretProtector &protector)
    : m_path(std::move(path)), m_protector(protector)
{}

SecretFile::Reading SecretFile::readDetailed()
{
    const QFileInfo info(m_path);
    // Asked before exists(), which follows links and would report a dangling one as a missing
    // file.
    if (info.isSymLink()) {
        return {.text = {}, .undecodable = true};
    }
    if (!info.exists()) {
        return {};
    }
    if (!info.isFile() || info.size() > kMaxBytes) {
        return {.text = {}, .undecodable = true};
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {.text = {}, .undecodable = true};
    }
    // Bounded again: the file may have grown since it was looked at.
    const QByteArray bytes = file.read(kMaxBytes + 1);
    // The extra byte asked for tells a file of exactly 65536 bytes, which is accepted, from a
    // longer one.
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaxBytes) {
        return {.text = {}, .undecodable = true};
    }
    // Closed before the plain-text branch below may replace this same file, which an open handle
    // can block on Windows.
    file.close();

    const std::optional<QString> decoded = strictUtf8(bytes);
    if (!decoded) {
        return {.text = {}, .undecodable = true};
    }
    const QString text = decoded->trimmed();
    if (text.isEmpty()) {
        return {};
    }

    if (text.startsWith(kPrefix)) {
        const QByteArray encoded = text.sliced(kPrefix.size()).toLatin1();
        if (!isStrictBase64(encoded)) {
            return {.text = {}, .undecodable = true};
        }
        const std::optional<QByteArray> plain =
            m_protector.unprotect(QByteArray::fromBase64(encoded));
        // Unprotected bytes that are not valid UTF-8 count as undecodable too.
        std::optional<QString> result = plain ? strictUtf8(*plain) : std::nullopt;
        return {.text = result, .undecodable = !result};
    }

    // A legacy plain file: protect it from now on when protection is at hand.
    if (m_protector.protects()) {
        write(text);
    }
    return {.text = text, .undecodable = false};
}

void SecretFile::write(const QString &text)
{
    if (!private_file::ensureFolder(QFileInfo(m_path).absolutePath()) ||
        !private_file::clearForFile(m_path)) {
        return;
    }

    QByteArray content;
    // None has two meanings here, so protects() is asked next to tell a failed seal from having no
    // protection.
    if (const std::optional<QByteArray> sealed = m_protector.protect(text.toUtf8())) {
        content = QByteArray(kPrefix.data(), kPrefix.size()) + sealed->toBase64();
    } else if (m_protector.protects()) {
        // A failed protect must not fall back to clear text; the old file stays.
        return;
    } else {
        content = text.toUtf8();
    }

    const QString temporary = m_path + QStringLiteral(".new");
    if (!private_file::writeFlushed(temporary, content) ||
        !private_file::replace(temporary, m_path)) {
        QFile::remove(temporary);
    }
}

void SecretFile::remove()
{
    const QFileInfo info(m_path);
    // isFile() follows a link, so isSymLink() is needed for links that dangle or lead to a folder;
    // the link itself is removed, and a real folder stays.
    if (info.isFile() || info.isSymLink()) {
        QFile::remove(m_path);
    }
}

} // namespace zp
