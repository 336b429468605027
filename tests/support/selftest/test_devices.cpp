#include "devices.h"

#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QProcess>
#include <QTest>

#include <cmath>

using namespace zp;

namespace {

// What one of the sound server's tools printed; empty when it failed.
QByteArray tool(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

} // namespace

// The devices that ./dev test provides are really there and usable.
class TestDevices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // Asked of the server with its own tools: a suite that used Qt Multimedia would keep its
    // connections until static destruction, torn down while their threads still run.
    void privateAudioHasTheSineMicrophoneAndTheNullSpeaker()
    {
        ZP_REQUIRE_DEVICE(zp::test::whyNoAudio());
        QCOMPARE(tool(QStringLiteral("pactl"), {QStringLiteral("get-default-source")}).trimmed(),
                 QByteArray("zp_microphone"));
        const QByteArray sinks =
            tool(QStringLiteral("pactl"),
                 {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")});
        QVERIFY2(sinks.contains("\tzp_speaker\t"), sinks.constData());

        QProcess recorder;
        recorder.start(QStringLiteral("parec"),
                       {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                        QStringLiteral("--rate=16000"), QStringLiteral("--channels=1"),
                        QStringLiteral("--device=zp_microphone")});
        QVERIFY2(recorder.waitForStarted(10000), qPrintable(recorder.errorString()));
        QByteArray pcm;
        QTRY_VERIFY_WITH_TIMEOUT((pcm += recorder.readAllStandardOutput()).size() >= 3200, 10000);
        recorder.kill();
        recorder.waitForFinished(10000);

        // A 440 Hz sine is loud; silence would be all zeros.
        pcm.truncate(pcm.size() - pcm.size() % 2);
        const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
        const qsizetype count = pcm.size() / 2;
        double sum = 0;
        for (qsizetype i = count / 2; i < count; ++i)
            sum += double(samples[i]) * samples[i];
        const double rms = std::sqrt(sum / double(count - count / 2));
        QVERIFY2(rms > 1000, qPrintable(QString::number(rms)));
    }

    void secretServiceHasAnUnlockedDefaultCollection()
    {
        ZP_REQUIRE_DEVICE(zp::test::whyNoSecretService());
        QDBusInterface service(QStringLiteral("org.freedesktop.secrets"),
                               QStringLiteral("/org/freedesktop/secrets"),
                               QStringLiteral("org.freedesktop.Secret.Service"));
        const QDBusReply<QDBusObjectPath> alias =
            service.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
        QVERIFY2(alias.isValid(), qPrintable(alias.error().message()));
        QVERIFY2(alias.value().path() != QLatin1String("/"), "no default collection");
        QDBusInterface collection(QStringLiteral("org.freedesktop.secrets"), alias.value().path(),
                                  QStringLiteral("org.freedesktop.Secret.Collection"));
        QCOMPARE(collection.property("Locked").toBool(), false);
    }
};

QTEST_GUILESS_MAIN(TestDevices)
#include "test_devices.moc"
