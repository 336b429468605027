/*
 * Keeps this computer's id and a secret per phone in two files under one folder. The id is read or
 * made once and then remembered for the life of the store, while the secrets are read from disk on
 * every call. A change to them reads the whole map, alters it and writes it all back, and a
 * spoiled flag travels from readKeys to writeKeys so that damaged content is set aside before it
 * is replaced. Without a folder the id lasts only as long as the store and no secret is kept.
 */
#include "data/device.h"

#include "data/json_readers.h"
#include "data/private_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <sodium.h>

#include <algorithm>
#include <array>

namespace zp {

QString newDeviceId()
{
    // Returns 1 when the library is already initialised, so only a negative result is a failure
    // and calling this for each id does no harm.
    if (sodium_init() < 0) {
        qFatal("libsodium could not be initialised");
    }
    std::array<unsigned char, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // Keeps the low four bits and sets the high four to 4: 0xAB becomes 0x4B.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    // Keeps the low six bits and sets the top two to binary 10: 0xFF becomes 0xBF.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant

    QString text = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(bytes.data()), bytes.size()).toHex());
    for (const qsizetype at : {20, 16, 12, 8}) { // from the back, so the earlier places hold
        text.insert(at, u'-');
    }
    return text;
}

bool isValidDeviceId(const QString &id)
{
    if (id.size() < 8 || id.size() > 64) {
        return false;
    }
    // Compares ASCII ranges by hand, since QChar's own letter and digit tests also accept other
    // scripts.
    return std::all_of(id.cbegin(), id.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
               u == u'-';
    });
}

FileDeviceStore::FileDeviceStore(FolderLookup folder, std::unique_ptr<SecretProtector> protector)
    : m_folder(std::move(folder)), m_protector(std::move(protector))
{}

QString FileDeviceStore::id()
{
    if (m_id) {
        return *m_id;
    }
    const QString folder = m_folder ? m_folder() : QString();
    const QString path = folder.isEmpty() ? QString() : QDir(folder).filePath(kIdFileName);

    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            QStringDecoder decoder(QStringConverter::Utf8);
            // Asks for one byte past the limit: getting 1025 bytes is how an oversized file shows
            // itself without being read whole.
            const QByteArray bytes = file.read(kMaxIdFileBytes + 1);
            const QString text = QString(decoder.decode(bytes)).trimmed();
            if (!decoder.hasError() && file.error() == QFileDevice::NoError &&
                bytes.size() <= kMaxIdFileBytes && isValidDeviceId(text)) {
                m_id = text;
                return *m_id;
            }
        }
    }

    // Kept for the run even when it cannot be written, so every request of this run agrees.
    m_id = newDeviceId();
    // A folder in the file's place would lose the device at every start: it is moved aside.
    if (!path.isEmpty() && private_file::ensureFolder(folder) && private_file::clearForFile(path)) {
        (void)private_file::writeFlushed(path, m_id->toUtf8());
    }
    return *m_id;
}

std::optional<SecretFile> FileDeviceStore::keysFile()
{
    const QString folder = m_folder ? m_folder() : QString();
    if (folder.isEmpty()) {
        return {};
    }
    return SecretFile(QDir(folder).filePath(kKeysFileName), *m_protector);
}

// A missing folder gives an empty map that is not spoiled. Text that is not a JSON object gives an
// empty map marked spoiled, and when there is no text at all the flag follows what SecretFile
// reported.
FileDeviceStore::Keys FileDeviceStore::readKeys()
{
    std::optional<SecretFile> file = keysFile();
    if (!file) {
        return {};
    }
    const SecretFile::Reading reading = file->readDetailed();
    if (!reading.text) {
        return {.map = nlohmann::ordered_json::object(), .spoiled = reading.undecodable};
    }
    const QByteArray utf8 = reading.text->toUtf8();
    nlohmann::ordered_json parsed;
    try {
        parsed = jsonread::parse(std::string_view(utf8.constData(), std::size_t(utf8.size())),
                                 "device keys");
    } catch (const JsonParseError &) {
        // Unreadable, or past a limit: spoiled like any other damage.
    }
    // After a parse that threw, parsed is still null, so that case is caught here as well.
    if (!parsed.is_object()) {
        return {.map = nlohmann::ordered_json::object(), .spoiled = true};
    }
    Keys keys;
    for (const auto &[phone, secret] : parsed.items()) {
        // Every value becomes a string, a number 123 turning into "123", so the get<std::string>()
        // in secretFor and keepSecret cannot meet another type.
        keys.map[phone] = secret.is_string() ? secret.get<std::string>() : secret.dump();
    }
    return keys;
}

void FileDeviceStore::writeKeys(const Keys &keys)
{
    std::optional<SecretFile> file = keysFile();
    if (!file) {
        return;
    }
    // The link test is needed because exists() is false for a link whose target is gone. If the
    // damaged file cannot be moved, nothing is written and it stays in place.
    if (keys.spoiled && (QFileInfo::exists(file->path()) || QFileInfo(file->path()).isSymLink()) &&
        !private_file::moveAside(file->path())) {
        return;
    }
    std::string text;
    try {
        text = keys.map.dump();
    } catch (const nlohmann::json::exception &) {
        // dump() throws on text that is not valid UTF-8; the update is dropped and the file keeps
        // its former content.
        return;
    }
    file->write(QString::fromStdString(text));
}

std::optional<QString> FileDeviceStore::secretFor(const QString &phone)
{
    const Keys keys = readKeys();
    const auto found = keys.map.find(phone.toStdString());
    if (found == keys.map.end()) {
        return {};
    }
    return QString::fromStdString(found->get<std::string>());
}

void FileDeviceStore::keepSecret(const QString &phone, const QString &secret)
{
    Keys keys = readKeys();
    const std::string value = secret.toStdString();
    // Every signed-in start hands over the secret already kept: the disk is written for a change.
    const auto found = keys.map.find(phone.toStdString());
    // A spoiled reading goes on to the write even though its map is empty, so that the file is
    // replaced.
    if (!keys.spoiled && found != keys.map.end() && found->get<std::string>() == value) {
        return;
    }
    keys.map[phone.toStdString()] = value;
    writeKeys(keys);
}

void FileDeviceStore::forgetSecret(const QString &phone)
{
    Keys keys = readKeys();
    // Erasing an absent phone changes nothing in the map, but the file is still written.
    keys.map.erase(phone.toStdString());
    writeKeys(keys);
}

} // namespace zp
