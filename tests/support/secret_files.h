#pragma once

#include "services/secret_service_protector.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

#include <sodium.h>

namespace zp {

namespace test {

// A fresh key for a protector that never asks the Secret Service.
inline SecretServiceProtector::Key randomKey()
{
    if (sodium_init() < 0) {
        qFatal("no libsodium");
    }
    SecretServiceProtector::Key key;
    randombytes_buf(key.data(), key.size());
    return key;
}

// Writes a file, its folders too; fails the test when it cannot.
inline void putFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace test

} // namespace zp
