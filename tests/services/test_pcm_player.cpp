/*
 * Drives PcmStreamPlayer with a fake output and a clock set by hand, so its timing is checked to
 * the microsecond without a sound device. Bytes passed to enqueue become samples in a queue,
 * releaseTick moves them to the output in pieces, and the log shared with the fake output records
 * what arrived. The level is read from the same timeline that the releases extend. The player has
 * to be started before it accepts audio, and its own timer is off, so audio moves only when a test
 * ticks.
 */
#include "fake_pcm_output.h"
#include "services/audio_math.h"
#include "services/pcm_player.h"

#include <QTest>

#include <cmath>
#include <memory>

using namespace zp;
using namespace zp::test;

namespace {

// Builds 16-bit little-endian samples that alternate between plus and minus the amplitude. The RMS
// of such a wave is the amplitude itself, so 16384 gives 16384 / 32768 = 0.5.
QByteArray tone(int samples, int amplitude)
{
    QByteArray out;
    out.reserve(samples * 2);
    for (int i = 0; i < samples; ++i) {
        const int s = (i % 2 == 0) ? amplitude : -amplitude;
        out.append(char(s & 0xff));
        out.append(char((s >> 8) & 0xff));
    }
    return out;
}

// A player on a hand-moved clock, ticked by the test.
struct Rig {
    std::shared_ptr<PcmOutputLog> log = std::make_shared<PcmOutputLog>();
    qint64 now = 0;
    std::unique_ptr<PcmStreamPlayer> player;

    // The clock callback keeps a pointer to this Rig, so the Rig must stay where it was built. The
    // player is the last member and is destroyed first, while the clock value and log still exist.
    explicit Rig(int rate = 24000)
    {
        PcmPlayerOptions options;
        options.output = fakeOutputs(log);
        options.clockUs = [this] { return now; };
        options.ownTimer = false;
        player = std::make_unique<PcmStreamPlayer>(rate, std::move(options));
    }
    // Ticks every 25 ms from now up to and including `untilUs`.
    void tickUntil(qint64 untilUs)
    {
        for (; now <= untilUs; now += 25000)
            player->releaseTick();
    }
};

} // namespace

class TestPcmPlayer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void oneSecondIsFivePiecesThenTheSecondWaitsForTheLead()
    {
        Rig rig;
        rig.player->start();
        // At 24 kHz, 24000 samples last one second, so the two chunks make two seconds of audio.
        rig.player->enqueue(tone(24000, 1000));
        rig.player->enqueue(tone(24000, 1000));
        rig.player->releaseTick();
        // A piece is 4800 samples, or 200 ms. After four pieces the lead is 800 ms, under the 900
        // ms limit, so a fifth goes out; at 1000 ms the release stops.
        QCOMPARE(rig.log->pieces, (std::vector<std::size_t>(5, 4800)));
        QCOMPARE(rig.player->scheduledUntilUs(), 1000000);

        // 900 ms or more ahead: nothing more until the tick at 125 ms.
        for (rig.now = 25000; rig.now <= 100000; rig.now += 25000) {
            rig.player->releaseTick();
            QCOMPARE(rig.log->pieces.size(), std::size_t(5));
        }
        // At 100 ms the lead is exactly 900 ms, which still blocks. At 125 ms it is 875 ms, so one
        // piece goes out and the timeline ends at 1200 ms.
        rig.now = 125000;
        rig.player->releaseTick();
        QCOMPARE(rig.log->pieces.size(), std::size_t(6));
        QCOMPARE(rig.log->pieces.back(), std::size_t(4800));

        // Then about one piece per 200 ms, never with 900 ms or more ahead.
        std::vector<qint64> releasedAt;
        for (rig.now = 150000; rig.now <= 1200000; rig.now += 25000) {
            const std::size_t before = rig.log->pieces.size();
            const qint64 lead = rig.player->scheduledUntilUs() - rig.now;
            rig.player->releaseTick();
            if (rig.log->pieces.size() > before) {
                QVERIFY2(lead / 1000 < 900, qPrintable(QString::number(lead)));
                QCOMPARE(rig.log->pieces.size(), before + 1);
                releasedAt.push_back(rig.now);
            }
        }
        // With audio scheduled to 1200 ms the next release needs a time past 300 ms, so the 325 ms
        // tick makes it. Each piece adds 200 ms, which gives 525, 725 and 925. These four and the
        // first six make 10 pieces, or 48000 samples.
        QCOMPARE(releasedAt, (std::vector<qint64>{325000, 525000, 725000, 925000}));
        QCOMPARE(rig.player->queuedSamples(), 0);
        QCOMPARE(rig.log->samples.size(), std::size_t(48000));
    }

    void carry_data()
    {
        // Samples are low byte first: 00 40 is 16384, or 0.5, 00 c0 is -0.5 and 00 20 is 0.25. In
        // the first row the third byte waits for the c0 that opens the next chunk. The lengths are
        // given explicitly because the data contains zero bytes.
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<float>>("expected");
        QTest::newRow("two chunks of three bytes make three samples")
            << QList<QByteArray>{QByteArray("\x00\x40\x00", 3), QByteArray("\xc0\x00\x20", 3)}
            << QList<float>{0.5f, -0.5f, 0.25f};
        QTest::newRow("an empty chunk keeps the waiting byte")
            << QList<QByteArray>{QByteArray("\x00", 1), QByteArray(), QByteArray("\x40", 1)}
            << QList<float>{0.5f};
        QTest::newRow("a lone odd byte at the end is held back")
            << QList<QByteArray>{QByteArray("\x00\x40\x00", 3)} << QList<float>{0.5f};
        QTest::newRow("even chunks pass whole")
            << QList<QByteArray>{QByteArray("\x00\x40", 2), QByteArray("\x00\xc0", 2)}
            << QList<float>{0.5f, -0.5f};
    }
    void carry()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<float>, expected);
        Rig rig;
        rig.player->start();
        for (const QByteArray &chunk : chunks)
            rig.player->enqueue(chunk);
        // One tick is enough, since audio shorter than a piece is released without waiting for
        // more.
        rig.player->releaseTick();
        QCOMPARE(QList<float>(rig.log->samples.begin(), rig.log->samples.end()), expected);
    }

    void levelFollowsTheTimelineSeventyMillisecondsBehind()
    {
        Rig rig;
        rig.player->start();
        QCOMPARE(rig.player->level(), 0.0);
        // 40 ms loud, 40 ms quiet: two windows of 20 ms each.
        rig.player->enqueue(tone(960, 16384) + tone(960, 2048));
        rig.player->releaseTick();
        QCOMPARE(rig.player->scheduledUntilUs(), 80000);

        struct Probe {
            qint64 at;
            double level;
        };
        // The expected levels follow from the amplitudes, because the RMS of these tones equals
        // their amplitude.
        const double loud = rmsToLevel(0.5);
        const double quiet = rmsToLevel(2048 / 32768.0);
        // With the 70 ms delay the loud part at 0 to 40 ms reads from 70 to 110 ms and the quiet
        // part from 110 to 150 ms. The probes sit on both sides of each edge, to the microsecond.
        for (const Probe &probe :
             {Probe{69999, 0.0}, Probe{70000, loud}, Probe{109999, loud}, Probe{110000, quiet},
              Probe{149999, quiet}, Probe{150000, 0.0}}) {
            rig.now = probe.at;
            QCOMPARE(rig.player->level(), probe.level);
        }
    }

    void afterASilenceNewAudioStartsNow()
    {
        Rig rig;
        rig.player->start();
        rig.player->enqueue(tone(2400, 16384));
        rig.player->releaseTick();
        QCOMPARE(rig.player->scheduledUntilUs(), 100000);
        rig.now = 500000;
        rig.player->enqueue(tone(2400, 16384));
        rig.player->releaseTick();
        // The first burst ended at 100 ms. The second is placed at the current 500 ms rather than
        // directly after it, so its 100 ms end at 600 ms.
        QCOMPARE(rig.player->scheduledUntilUs(), 600000);
        // The gap between the bursts reads 0.
        rig.now = 300000 + 70000;
        QCOMPARE(rig.player->level(), 0.0);
        rig.now = 500000 + 70000;
        QCOMPARE(rig.player->level(), rmsToLevel(0.5));
    }

    void startOpensOnceWithTheSettings()
    {
        Rig rig(16000);
        rig.player->start();
        // A second start on a running player must not open another output.
        rig.player->start();
        QCOMPARE(rig.log->inits, 1);
        QCOMPARE(rig.log->bufferMs, 4000);
        QCOMPARE(rig.log->startThresholdMs, 60);
        QCOMPARE(rig.log->channels, 1);
        QCOMPARE(rig.log->sampleRate, 16000);
        rig.player->dispose();
        QCOMPARE(rig.log->uninits, 1);
        // Started again after dispose: a new output.
        rig.player->start();
        QCOMPARE(rig.log->inits, 2);
    }

    void aFailedStartThrowsAndKeepsNothing()
    {
        Rig rig;
        // A result other than 0 makes the fake output fail to open, and the number has to appear
        // in the error message.
        rig.log->initResult = 3;
        try {
            rig.player->start();
            QFAIL("start did not throw");
        } catch (const AudioOutputError &error) {
            QCOMPARE(error.message(),
                     QStringLiteral("Could not open the audio output device (code 3)."));
        }
        QVERIFY(!rig.player->started());
        // Audio sent to a player that isn't started must not reach the output, even after a tick.
        rig.player->enqueue(tone(4800, 1000));
        rig.player->releaseTick();
        QVERIFY(rig.log->pieces.empty());
        rig.log->initResult = 0;
        rig.player->start();
        QVERIFY(rig.player->started());
        // The failed attempt is counted too, so the successful retry is the second.
        QCOMPARE(rig.log->inits, 2);
    }

    void flushForgetsQueueTimelineAndCarry()
    {
        Rig rig;
        rig.player->start();
        // Two seconds of audio and one odd byte: the tick releases about a second, so queue,
        // timeline and carry all hold something when flush is called.
        rig.player->enqueue(tone(48000, 1000) + QByteArray("\x00", 1));
        rig.player->releaseTick();
        rig.player->flush();
        QCOMPARE(rig.player->queuedSamples(), 0);
        QCOMPARE(rig.player->scheduledUntilUs(), 0);
        // Had the timeline survived the flush, its first window would be read at this moment and
        // the level would not be 0.
        rig.now = 70000;
        QCOMPARE(rig.player->level(), 0.0);
        const std::size_t before = rig.log->samples.size();
        // Had the old 00 byte been kept, this 40 would complete a sample of 0.5 and the count
        // would grow.
        rig.player->enqueue(QByteArray("\x40", 1));
        rig.player->releaseTick();
        QCOMPARE(rig.log->samples.size(), before);
    }

    void theQueueKeepsAtMostThirtySecondsDroppingTheOldest()
    {
        Rig rig(8000);
        rig.player->start();
        // 40 one-second chunks, each sample holding its second's number.
        for (int second = 0; second < 40; ++second)
            rig.player->enqueue(tone(8000, 100 * (second + 1)));
        QCOMPARE(rig.player->queuedSamples(), 30 * 8000);
        rig.player->releaseTick();
        QVERIFY(!rig.log->samples.empty());
        // Of 40 seconds the first 10 are dropped, so the oldest sample left is from the eleventh,
        // with amplitude 1100. The absolute value makes the sign of the wave irrelevant.
        QCOMPARE(std::abs(rig.log->samples.front()), 1100 / 32768.0f);
    }

    void rateGuard_data()
    {
        // Rates from 8000 to 48000 are accepted, both ends included. At 49 Hz a 20 ms window would
        // hold 0.98 of a sample, less than one.
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("zero") << 0 << false;
        QTest::newRow("negative") << -24000 << false;
        QTest::newRow("below a window") << 49 << false;
        QTest::newRow("just under 8 kHz") << 7999 << false;
        QTest::newRow("8 kHz") << 8000 << true;
        QTest::newRow("48 kHz") << 48000 << true;
        QTest::newRow("just over 48 kHz") << 48001 << false;
    }
    void rateGuard()
    {
        QFETCH(int, rate);
        QFETCH(bool, accepted);
        bool made = false;
        try {
            PcmPlayerOptions options;
            options.ownTimer = false;
            options.output = fakeOutputs(std::make_shared<PcmOutputLog>());
            PcmStreamPlayer player(rate, std::move(options));
            // Reached only if the constructor didn't throw. Only invalid_argument counts as a
            // refusal; another exception would leave the test and fail it.
            made = true;
        } catch (const std::invalid_argument &) {
        }
        QCOMPARE(made, accepted);
    }
};

QTEST_GUILESS_MAIN(TestPcmPlayer)
#include "test_pcm_player.moc"
