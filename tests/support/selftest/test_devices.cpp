#include "devices.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QMediaDevices>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace zp;

// The devices that ./dev test provides are really there and usable.
class TestDevices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void privateAudioHasTheSineMicrophoneAndTheNullSpeaker()
    {
        ZP_REQUIRE_DEVICE(zp::test::whyNoAudio());
        const QAudioDevice input = QMediaDevices::defaultAudioInput();
        QCOMPARE(input.id(), QByteArray("zp_microphone"));
        const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
        QVERIFY(std::any_of(outputs.begin(), outputs.end(),
                            [](const QAudioDevice &d) { return d.id() == "zp_speaker"; }));

        QAudioFormat format;
        format.setSampleRate(16000);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        QAudioSource source(input, format);
        QIODevice *stream = source.start();
        QVERIFY(stream);
        QByteArray pcm;
        QTRY_VERIFY_WITH_TIMEOUT((pcm += stream->readAll()).size() >= 3200, 5000);
        source.stop();

        // A 440 Hz sine is loud; silence would be all zeros.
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
