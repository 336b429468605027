#include "services/echo_canceller.h"

#include <QProcess>
#include <QTest>

#include <cmath>
#include <vector>

using namespace zp;

namespace {

constexpr int kRate = 16000;

// A line spoken by espeak-ng at 16 kHz, as floats; empty when espeak-ng cannot run.
std::vector<float> speech(const QString &voice, const QString &line)
{
    QProcess process;
    process.start(
        QStringLiteral("espeak-ng"),
        {QStringLiteral("-v"), voice, QStringLiteral("--stdout"), QStringLiteral("--"), line});
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        return {};
    const QByteArray wav = process.readAllStandardOutput().mid(44);
    std::vector<float> at22k;
    for (qsizetype i = 0; i + 1 < wav.size(); i += 2)
        at22k.push_back(float(qint16(quint16(quint8(wav[i])) | quint16(quint8(wav[i + 1]) << 8))) /
                        32768.0f);
    std::vector<float> out;
    for (double pos = 0; pos + 1 < double(at22k.size()); pos += 22050.0 / kRate) {
        const auto i = std::size_t(pos);
        const double f = pos - double(i);
        out.push_back(float(at22k[i] * (1 - f) + at22k[i + 1] * f));
    }
    return out;
}

// Fills `seconds` by repeating the line.
std::vector<float> repeated(const std::vector<float> &line, double seconds)
{
    std::vector<float> out(std::size_t(seconds * kRate), 0.0f);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = line[i % line.size()];
    return out;
}

QByteArray toPcm(const float *samples, int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i) {
        const auto s = qint16(std::lround(std::clamp(samples[i] * 32768.0f, -32768.0f, 32767.0f)));
        out.append(char(s & 0xff));
        out.append(char((s >> 8) & 0xff));
    }
    return out;
}

double energy(const QByteArray &pcm, double fromS, double toS)
{
    double sum = 0;
    for (qsizetype i = qsizetype(fromS * kRate);
         i < qsizetype(toS * kRate) && 2 * i + 1 < pcm.size(); ++i) {
        const double s = qint16(quint16(quint8(pcm[2 * i])) | quint16(quint8(pcm[2 * i + 1]) << 8));
        sum += s * s;
    }
    return sum;
}

} // namespace

class TestEchoCanceller : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void ratesTheProcessingCannotTakePassThrough()
    {
        EchoCanceller canceller(22050);
        QVERIFY(!canceller.active());
        const QByteArray pcm("\x01\x02\x03", 3);
        QCOMPARE(canceller.process(pcm), pcm);
    }

    void captureComesBackInWholeFrames()
    {
        EchoCanceller canceller(16000);
        QVERIFY(canceller.active());
        QCOMPARE(canceller.process(QByteArray(319, '\0')).size(), 0);
        QCOMPARE(canceller.process(QByteArray(1, '\0')).size(), 320);
        QCOMPARE(canceller.process(QByteArray(1000, '\0')).size(), 960);
    }

    // A live session's cleaning keeps a quiet voice as quiet as it came: no automatic gain. The
    // same voice with gain on comes out louder, so the measure would see a gain.
    void aQuietVoiceKeepsItsLevel_data()
    {
        QTest::addColumn<bool>("gain");
        QTest::newRow("as a live session cleans") << false;
        QTest::newRow("with gain, for contrast") << true;
    }
    void aQuietVoiceKeepsItsLevel()
    {
        QFETCH(bool, gain);
        const std::vector<float> line = speech(
            QStringLiteral("en-us"), QStringLiteral("I led a small team that rebuilt the office "
                                                    "filing system over one summer."));
        if (line.empty())
            QSKIP("espeak-ng is not installed");
        std::vector<float> mic = repeated(line, 8.0);
        for (float &s : mic)
            s *= 0.03f; // about -40 dBFS of speech: a headset held far away
        // The client's own: the defaults.
        EchoOptions options;
        options.automaticGain = gain || options.automaticGain;
        EchoCanceller canceller(kRate, options);
        QByteArray in;
        QByteArray out;
        constexpr int kFrame = kRate / 100;
        for (std::size_t at = 0; at + kFrame <= mic.size(); at += kFrame) {
            const QByteArray frame = toPcm(mic.data() + at, kFrame);
            in += frame;
            out += canceller.process(frame);
        }
        // Past the first 3 s, where a gain has settled.
        const double change = 10 * std::log10(energy(out, 3, 8) / energy(in, 3, 8));
        qInfo("the voice changes by %.2f dB", change);
        if (gain)
            QVERIFY2(change > 3.0, qPrintable(QString::number(change)));
        else
            QVERIFY2(std::abs(change) <= 3.0, qPrintable(QString::number(change)));
    }

    // A room: the far end comes back 48 ms and 75 ms late and quieter, while the near end
    // talks alone later, with the live session's cleaning.
    void theEchoFallsWhileTheNearEndKeepsItsLevel()
    {
        const std::vector<float> farLine = speech(
            QStringLiteral("en-us"),
            QStringLiteral("Please tell us about a time you solved a hard problem at work."));
        const std::vector<float> nearLine =
            speech(QStringLiteral("en-us+f3"),
                   QStringLiteral("I led a small team that rebuilt the office filing system."));
        if (farLine.empty() || nearLine.empty())
            QSKIP("espeak-ng is not installed");

        const double farSeconds = 10.0;
        const double nearSeconds = 4.0;
        std::vector<float> far = repeated(farLine, farSeconds);
        far.resize(std::size_t((farSeconds + nearSeconds) * kRate), 0.0f);
        std::vector<float> mic(far.size(), 0.0f);
        for (std::size_t i = 0; i < mic.size(); ++i) {
            const float a = i >= 768 ? far[i - 768] : 0.0f;
            const float b = i >= 1200 ? far[i - 1200] : 0.0f;
            mic[i] = 0.35f * a + 0.12f * b;
        }
        const std::vector<float> near = repeated(nearLine, nearSeconds);
        const std::size_t nearStart = std::size_t(farSeconds * kRate);
        for (std::size_t i = 0; i < near.size(); ++i)
            mic[nearStart + i] += 0.5f * near[i];

        EchoCanceller canceller(kRate);
        QByteArray in;
        QByteArray out;
        constexpr int kFrame = kRate / 100;
        for (std::size_t at = 0; at + kFrame <= mic.size(); at += kFrame) {
            canceller.farEnd(std::span<const float>(far.data() + at, kFrame), kRate);
            const QByteArray frame = toPcm(mic.data() + at, kFrame);
            in += frame;
            out += canceller.process(frame);
        }
        QCOMPARE(out.size(), in.size());

        // After convergence (the first 4 s), the echo alone.
        const double echoDrop =
            10 * std::log10(energy(in, 4, farSeconds) / std::max(1.0, energy(out, 4, farSeconds)));
        // The near end alone, past the first half second of it.
        const double nearChange =
            10 * std::log10(energy(out, farSeconds + 0.5, farSeconds + nearSeconds) /
                            energy(in, farSeconds + 0.5, farSeconds + nearSeconds));
        qInfo("echo falls by %.1f dB; the near end changes by %.2f dB", echoDrop, nearChange);
        QVERIFY2(echoDrop >= 20.0, qPrintable(QString::number(echoDrop)));
        QVERIFY2(std::abs(nearChange) <= 3.0, qPrintable(QString::number(nearChange)));
    }
};

QTEST_GUILESS_MAIN(TestEchoCanceller)
#include "test_echo_canceller.moc"
