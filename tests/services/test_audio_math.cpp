#include "services/audio_math.h"

#include <QTest>

#include <cmath>
#include <initializer_list>

using namespace zp;

namespace {

QByteArray pcm(std::initializer_list<int> samples)
{
    QByteArray out;
    for (int s : samples) {
        out.append(char(s & 0xff));
        out.append(char((s >> 8) & 0xff));
    }
    return out;
}

} // namespace

class TestAudioMath : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void toFloat_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<float>>("expected");
        QTest::newRow("empty") << QByteArray() << QList<float>{};
        QTest::newRow("one byte is no sample") << QByteArray("\x10", 1) << QList<float>{};
        QTest::newRow("little-endian signed")
            << pcm({0, 16384, -16384, 32767, -32768})
            << QList<float>{0.0f, 0.5f, -0.5f, float(32767 / 32768.0), -1.0f};
        QTest::newRow("odd last byte ignored")
            << pcm({256}) + QByteArray("\x7f", 1) << QList<float>{float(256 / 32768.0)};
        QTest::newRow("high byte carries the sign")
            << QByteArray("\xff\xff", 2) << QList<float>{float(-1 / 32768.0)};
    }
    void toFloat()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<float>, expected);
        const std::vector<float> got = pcm16ToFloat32(bytes);
        QCOMPARE(QList<float>(got.begin(), got.end()), expected);
    }

    void rms_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<double>("expected");
        QTest::newRow("nothing") << QByteArray() << 0.0;
        QTest::newRow("a single byte") << QByteArray("\x7f", 1) << 0.0;
        QTest::newRow("silence") << pcm({0, 0, 0}) << 0.0;
        QTest::newRow("all minimum is one") << pcm({-32768, -32768}) << 1.0;
        QTest::newRow("half scale square wave") << pcm({16384, -16384, 16384, -16384}) << 0.5;
        QTest::newRow("mean of squares, not of values") << pcm({16384, 0}) << std::sqrt(0.125);
        QTest::newRow("odd byte left out of the mean")
            << pcm({16384}) + QByteArray("\x00", 1) << 0.5;
    }
    void rms()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(double, expected);
        QVERIFY2(std::abs(pcm16Rms(bytes) - expected) < 1e-12,
                 qPrintable(QString::number(pcm16Rms(bytes), 'g', 17)));
    }

    void level_data()
    {
        QTest::addColumn<double>("rms");
        QTest::addColumn<double>("expected");
        QTest::newRow("zero") << 0.0 << 0.0;
        QTest::newRow("negative clamps to zero") << -0.5 << 0.0;
        QTest::newRow("quiet speech lifted") << 0.025 << std::pow(0.1, 0.7);
        QTest::newRow("quarter is full") << 0.25 << 1.0;
        QTest::newRow("above a quarter stays full") << 0.3 << 1.0;
        QTest::newRow("mid") << 0.125 << std::pow(0.5, 0.7);
    }
    void level()
    {
        QFETCH(double, rms);
        QFETCH(double, expected);
        QVERIFY(std::abs(rmsToLevel(rms) - expected) < 1e-12);
    }

    void quietSpeechIsAboutAFifth() { QVERIFY(std::abs(rmsToLevel(0.025) - 0.1995) < 1e-4); }
};

QTEST_GUILESS_MAIN(TestAudioMath)
#include "test_audio_math.moc"
