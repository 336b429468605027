/*
 * Tests how a target loudness becomes a moving picture. targetFor picks a target from mode, time
 * and voice, SoundwaveModel::advance smooths it into a level, a phase and a history, and the
 * geometry functions turn those into bars and waves for SoundwavePainter to draw. The tests hand
 * advance its times themselves, so results depend on the milliseconds given and not on a running
 * timer. Model and geometry are checked against worked numbers, mostly through data tables. The
 * painter is checked on images: by single pixels, against kept pictures, and by comparing a used
 * painter with a fresh one.
 */
#include "features/live/soundwave.h"
#include "kit/theme.h"
#include "source_tree.h"

#include <QPainter>
#include <QTest>

#include <cmath>
#include <limits>
#include <numbers>

using namespace std::chrono_literals;
using namespace zp;
using namespace Qt::StringLiterals;

// QTest::addColumn and QFETCH move values through the meta-type system. The macro has to stand
// outside any namespace, so it comes before the anonymous one.
Q_DECLARE_METATYPE(zp::WaveMode)
Q_DECLARE_METATYPE(zp::soundwave::History)

namespace {

// Fits the bar and wave tables, where expected values are rounded to four decimals. Tests of exact
// formulas pass 1e-9 instead.
constexpr double kTolerance = 1e-3;

// A NaN on either side makes the comparison false, so a calculation that yields one fails its
// test.
bool near(double a, double b, double tolerance = kTolerance)
{
    return std::abs(a - b) <= tolerance;
}

// A model whose level has settled at `level` (0 or 1), its clock at `at`.
SoundwaveModel settledAt(double level, std::chrono::milliseconds &at)
{
    SoundwaveModel model;
    at = 0ms;
    // 200 steps of 16 ms are 3.2 s, or 80 times the 40 ms rise constant, so the remaining gap,
    // exp(-80), vanishes in a double. For level 0 the model stays as constructed, with `at` at
    // zero.
    if (level > 0.0) {
        for (int i = 0; i < 200; ++i) {
            at += 16ms;
            model.advance(at, level);
        }
    }
    return model;
}

soundwave::History filled(double value)
{
    soundwave::History h;
    h.fill(value);
    return h;
}

// The frame the live room shows after 90 ticks in `mode`, a voice rising and falling.
SoundwaveModel afterTicks(WaveMode mode)
{
    SoundwaveModel model;
    // The voice stays within 0.10 and 0.80, clear of the clamps at 0 and 1. The run depends on the
    // frame number alone, so it can be compared with kept pictures; another constant, step or
    // count would need other pictures.
    for (int frame = 1; frame <= 90; ++frame) {
        const double voice = 0.45 + 0.35 * std::sin(frame * 0.21) * std::sin(frame * 0.037);
        model.advance(std::chrono::milliseconds(frame * 16),
                      soundwave::targetFor(mode, frame * 0.016, voice));
    }
    return model;
}

// The largest difference of one colour channel over the two pictures.
int largestDifference(const QImage &a, const QImage &b)
{
    // Scan lines are read as QRgb, so both images need a 32-bit format, and `b` must be at least
    // as large as `a`, whose size sets the loops. Alpha is left out of the result.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            largest = std::max({largest, std::abs(qRed(pa[x]) - qRed(pb[x])),
                                std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                                std::abs(qBlue(pa[x]) - qBlue(pb[x]))});
        }
    }
    return largest;
}

// Counts by value: a slot not yet filled holds 0, while a sample taken on the way to a positive
// target is above 0.
int samplesIn(const SoundwaveModel &model)
{
    int n = 0;
    for (double v : model.history())
        n += v > 0.0 ? 1 : 0;
    return n;
}

} // namespace

class TestSoundwave : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest drops the failOnWarning setting when a test function ends, so it is set here, before
    // each function and data row, and not once at the start.
    void init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }

    void advanceSmoothsTheLevel_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("target");
        QTest::addColumn<int>("stepMs");
        QTest::addColumn<double>("level");
        // Smoothing is exponential, with a constant of 40 ms when rising and 160 ms when falling:
        // one 16 ms step leaves exp(-16/40) of the gap on the way up and exp(-16/160) on the way
        // down.
        const double rise16 = 1.0 - std::exp(-0.4);
        const double fall16 = std::exp(-0.1);
        QTest::newRow("rises a third in 16 ms") << 0.0 << 1.0 << 16 << rise16;
        QTest::newRow("falls about 0.095 in 16 ms") << 1.0 << 0.0 << 16 << fall16;
        QTest::newRow("a target above 1 is 1") << 0.0 << 7.0 << 16 << rise16;
        QTest::newRow("a target below 0 is 0") << 1.0 << -3.0 << 16 << fall16;
        // A level is computed from the one before, so a NaN let in once would stay there; it has
        // to become 0 before the smoothing.
        QTest::newRow("a target that is not a number is silence")
            << 1.0 << std::numeric_limits<double>::quiet_NaN() << 16 << fall16;
        // The limit is inclusive: 250 ms counts in full, 250 / 40 = 6.25 constants, and one
        // millisecond more falls back to 16 ms, so that the picture does not jump after a pause.
        QTest::newRow("250 ms is still a real step") << 0.0 << 1.0 << 250 << 1.0 - std::exp(-6.25);
        QTest::newRow("a pause counts as 16 ms") << 0.0 << 1.0 << 251 << rise16;
        QTest::newRow("a long pause counts as 16 ms") << 1.0 << 0.0 << 5000 << fall16;
        // The clock goes backwards here. Taken as it is, a negative step would flip the sign of
        // the exponent and throw the level out of range.
        QTest::newRow("a restarted ticker counts as 16 ms") << 0.0 << 1.0 << -2000 << rise16;
    }
    void advanceSmoothsTheLevel()
    {
        QFETCH(double, from);
        QFETCH(double, target);
        QFETCH(int, stepMs);
        QFETCH(double, level);
        std::chrono::milliseconds at;
        SoundwaveModel model = settledAt(from, at);
        QVERIFY(near(model.level(), from, 1e-9));
        const double phase = model.phase();
        model.advance(at + std::chrono::milliseconds(stepMs), target);
        QVERIFY2(near(model.level(), level, 1e-9), qPrintable(QString::number(model.level())));
        // The phase moves with the new level: faster when louder.
        const double seconds = stepMs > 250 || stepMs < 0 ? 0.016 : stepMs / 1000.0;
        // In the first row the level is 0.3297 after the step, so the rate is 0.3297 * 5 + 1.2 =
        // 2.848 a second and 16 ms add about 0.0456. A silent model still moves, at 1.2 a second.
        QVERIFY(near(model.phase() - phase, seconds * (level * 5.0 + 1.2), 1e-9));
    }

    void historyTakesOneSampleEvery45Ms_data()
    {
        QTest::addColumn<double>("frameMs");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("samples");
        // Time gathers until it reaches 45 ms, then a sample is taken and the remainder dropped.
        // The third frame reaches 50 ms, so 30 frames give 10 samples; carrying the remainder over
        // would give 500 / 45, or 11.
        QTest::newRow("60 frames a second: every third frame") << 1000.0 / 60 << 30 << 10;
        QTest::newRow("44 ms frames: every second frame, nothing carried") << 44.0 << 10 << 5;
        QTest::newRow("45 ms frames: every frame") << 45.0 << 10 << 10;
        QTest::newRow("slow frames: at most one a frame") << 200.0 << 6 << 6;
        // Being over the 250 ms limit, each 400 ms step counts as 16: six add up to 96 ms,
        // reaching 48 after the third and again after the sixth.
        QTest::newRow("pauses count as 16 ms") << 400.0 << 6 << 2;
    }
    void historyTakesOneSampleEvery45Ms()
    {
        QFETCH(double, frameMs);
        QFETCH(int, frames);
        SoundwaveModel model;
        // The time since the start is rounded, not the step, so errors do not add up: 60 frames a
        // second give 17, 33 and 50 ms.
        for (int k = 1; k <= frames; ++k)
            model.advance(std::chrono::milliseconds(std::lround(k * frameMs)), 1.0);
        QTEST(samplesIn(model), "samples");
        // Oldest first: the newest sample is the last, and the levels only rose.
        const auto &h = model.history();
        QVERIFY(std::is_sorted(h.begin(), h.end()));
    }

    void historyKeepsTheLatest25()
    {
        SoundwaveModel model;
        std::chrono::milliseconds at = 0ms;
        // Each 45 ms step takes a sample, so 40 steps overfill the 25 slots and the first 15 drop
        // out. By then the level is 1 - exp(-45), as good as 1.
        for (int k = 0; k < 40; ++k) {
            at += 45ms;
            model.advance(at, 1.0);
        }
        QCOMPARE(samplesIn(model), 25);
        QCOMPARE(model.history().back(), model.level());
        for (int k = 0; k < 30; ++k) {
            at += 45ms;
            model.advance(at, 0.0);
        }
        // The 25 latest are all of the fall: the oldest is its sixth frame's level.
        const auto &h = model.history();
        QVERIFY(std::is_sorted(h.begin(), h.end(), std::greater<>()));
        // 270 ms into the fall, the 160 ms constant leaves exp(-1.6875), about 0.185, of a level
        // that started from 1.
        QVERIFY(near(h.front(), std::exp(-6 * 0.045 / 0.16), 1e-9));
        QCOMPARE(h.back(), model.level());
    }

    void targetByMode_data()
    {
        QTest::addColumn<WaveMode>("mode");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("target");
        // The test passes 0.7 as the voice in each row, so a target of 0.7 means it went through
        // and another value that it was ignored.
        QTest::newRow("speaking follows the voice") << WaveMode::speaking << 3.0 << 0.7;
        QTest::newRow("listening follows the microphone") << WaveMode::listening << 0.2 << 0.7;
        QTest::newRow("idle is silent") << WaveMode::idle << 0.2 << 0.0;
        // The pulse is 0.16 + 0.1 * sin(2 * pi * seconds / 1.3): 0.325 s is a quarter period and
        // gives 0.26, and 2.925 s is two periods and a quarter.
        QTest::newRow("thinking starts mid pulse") << WaveMode::thinking << 0.0 << 0.16;
        QTest::newRow("thinking peaks at a quarter period") << WaveMode::thinking << 0.325 << 0.26;
        QTest::newRow("thinking dips at three quarters") << WaveMode::thinking << 0.975 << 0.06;
        QTest::newRow("thinking repeats every 1.3 s") << WaveMode::thinking << 2.925 << 0.26;
    }
    void targetByMode()
    {
        QFETCH(WaveMode, mode);
        QFETCH(double, seconds);
        QFETCH(double, target);
        QVERIFY(near(soundwave::targetFor(mode, seconds, 0.7), target, 1e-9));
    }

    void area_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("centre");
        // The width is the smaller of 980 and 92 % of the size. 92 % of 1200 would be 1104, so 980
        // wins, and the rest is split evenly: (1200 - 980) / 2 = 110.
        QTest::newRow("wide: capped at 980") << QSizeF(1200, 300) << 980.0 << 110.0 << 150.0;
        QTest::newRow("narrow: 92 % of the width") << QSizeF(500, 90) << 460.0 << 20.0 << 45.0;
    }
    void area()
    {
        QFETCH(QSizeF, size);
        const soundwave::Area a = soundwave::areaFor(size);
        QTEST(a.width, "width");
        QTEST(a.left, "left");
        QTEST(a.centre, "centre");
    }

    void amplitudeNeverLiesFlat_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<double>("phase");
        QTest::addColumn<double>("amplitude");
        QTest::newRow("a loud level") << 0.5 << 1.0 << 0.5;
        // The amplitude is the larger of the level and a breath of 0.035 + 0.02 * sin(0.8 *
        // phase), which keeps the waves moving in silence. At phase pi / 1.6 the sine is at its
        // peak, giving 0.055.
        QTest::newRow("silence at phase 0") << 0.0 << 0.0 << 0.035;
        QTest::newRow("silence at the breath's top") << 0.0 << std::numbers::pi / 1.6 << 0.055;
        QTest::newRow("silence at the breath's bottom")
            << 0.0 << 3.0 * std::numbers::pi / 1.6 << 0.015;
        QTest::newRow("a quiet level above the breath") << 0.04 << 0.0 << 0.04;
    }
    void amplitudeNeverLiesFlat()
    {
        QFETCH(double, level);
        QFETCH(double, phase);
        QFETCH(double, amplitude);
        QVERIFY(near(soundwave::amplitude(level, phase), amplitude, 1e-9));
    }

    void bars_data()
    {
        QTest::addColumn<soundwave::History>("history");
        QTest::addColumn<double>("phase");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QRectF>("rect");
        // 49 bars share 25 samples: bar i shows the sample |i - 24| places before the newest, so
        // the middle has the newest and both edges the oldest.
        soundwave::History newest = filled(0.0);
        newest.back() = 1.0;
        soundwave::History ramp;
        for (int k = 0; k < 25; ++k)
            ramp[std::size_t(k)] = k / 24.0;
        const QSizeF wide(1200, 300);
        const QSizeF narrow(500, 90);
        // 980 / 49 gives a pitch of 20, and a bar takes 56 % of it, 11.2, centred: 110 + 4.4 =
        // 114.4. Silence keeps a height of 5 around the centre line at 150, so y is 147.5.
        QTest::newRow("empty: first bar 5 high")
            << filled(0.0) << 0.0 << wide << 0 << QRectF(114.4, 147.5, 11.2, 5.0);
        QTest::newRow("empty: last bar 5 high")
            << filled(0.0) << 0.0 << wide << 48 << QRectF(1074.4, 147.5, 11.2, 5.0);
        QTest::newRow("full: middle bar wobbles down")
            << filled(1.0) << 0.0 << wide << 24 << QRectF(594.4, 58.9352, 11.2, 182.1297);
        QTest::newRow("full: edge bar nearly flat")
            << filled(1.0) << 0.0 << wide << 0 << QRectF(114.4, 143.9160, 11.2, 12.1679);
        QTest::newRow("full: quarter bar")
            << filled(1.0) << 0.0 << wide << 12 << QRectF(354.4, 73.8334, 11.2, 152.3332);
        QTest::newRow("newest sample sits in the middle")
            << newest << 0.5 << wide << 24 << QRectF(594.4, 53.9165, 11.2, 192.1670);
        QTest::newRow("its neighbours show older samples")
            << newest << 0.5 << wide << 25 << QRectF(614.4, 147.5, 11.2, 5.0);
        // The ramp holds a different value in each slot, so a bar that reads the wrong one shows:
        // bar 12 reads 0.5, and bar 48 the oldest, 0.
        QTest::newRow("narrow: middle")
            << ramp << 1.0 << narrow << 24 << QRectF(247.3714, 10.6289, 5.2571, 68.7422);
        QTest::newRow("narrow: older sample outwards")
            << ramp << 1.0 << narrow << 12 << QRectF(134.7184, 34.2850, 5.2571, 21.4300);
        QTest::newRow("narrow: oldest at the edge")
            << ramp << 1.0 << narrow << 48 << QRectF(472.6776, 42.5, 5.2571, 5.0);
    }
    void bars()
    {
        QFETCH(soundwave::History, history);
        QFETCH(double, phase);
        QFETCH(QSizeF, size);
        QFETCH(int, bar);
        QFETCH(QRectF, rect);
        const QList<QRectF> rects = soundwave::barRects(history, phase, size);
        QCOMPARE(rects.size(), 49);
        const QRectF got = rects.at(bar);
        QVERIFY2(
            near(got.x(), rect.x()) && near(got.y(), rect.y()) && near(got.width(), rect.width()) &&
                near(got.height(), rect.height()),
            qPrintable(
                u"%1 %2 %3 %4"_s.arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
    }

    void waves_data()
    {
        QTest::addColumn<int>("wave");
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<double>("phase");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QList<double>>("ys"); // at j = 30, 60 and 90
        const QSizeF wide(1200, 300);
        const QSizeF narrow(500, 90);
        QTest::newRow("first wave, full")
            << 0 << 1.0 << 0.0 << wide << QList<double>{179.9770, 52.9922, 198.5039};
        QTest::newRow("second wave runs backwards")
            << 1 << 0.3 << 2.0 << narrow << QList<double>{47.6202, 39.4550, 46.8659};
        QTest::newRow("third wave, full")
            << 2 << 1.0 << 0.0 << wide << QList<double>{132.7323, 118.6425, 153.0317};
        QTest::newRow("first wave, narrow and quiet")
            << 0 << 0.3 << 2.0 << narrow << QList<double>{40.5007, 51.2127, 44.4731};
    }
    void waves()
    {
        QFETCH(int, wave);
        QFETCH(double, amplitude);
        QFETCH(double, phase);
        QFETCH(QSizeF, size);
        QFETCH(QList<double>, ys);
        const QList<QPointF> points =
            soundwave::wavePoints(kWaves[std::size_t(wave)], amplitude, phase, size);
        QCOMPARE(points.size(), 121);
        const soundwave::Area area = soundwave::areaFor(size);
        // Both ends are pinned to the centre line at the area's edges.
        QVERIFY(near(points.first().x(), area.left) && near(points.first().y(), area.centre));
        QVERIFY(near(points.last().x(), area.left + area.width) &&
                near(points.last().y(), area.centre));
        for (int k = 0; k < 3; ++k) {
            // 121 points make 120 intervals, so indexes 30, 60 and 90 lie at exact quarters of the
            // width.
            const QPointF p = points.at(30 * (k + 1));
            QVERIFY(near(p.x(), area.left + area.width * (k + 1) / 4.0));
            QVERIFY2(near(p.y(), ys.at(k)), qPrintable(QString::number(p.y())));
        }
    }

    void colours_data()
    {
        QTest::addColumn<WaveMode>("mode");
        QTest::addColumn<QColor>("start");
        QTest::addColumn<QColor>("end");
        // Idle is the one mode whose two colours differ; with equal ends the other modes have a
        // single colour.
        QTest::newRow("idle") << WaveMode::idle << QColor(0xFF94A3B8) << QColor(0xFF334155);
        QTest::newRow("listening")
            << WaveMode::listening << QColor(0xFF10B981) << QColor(0xFF10B981);
        QTest::newRow("thinking") << WaveMode::thinking << QColor(0xFFF59E0B) << QColor(0xFFF59E0B);
        QTest::newRow("speaking") << WaveMode::speaking << QColor(0xFF3B82F6) << QColor(0xFF3B82F6);
    }
    void colours()
    {
        QFETCH(WaveMode, mode);
        const soundwave::Colours c = soundwave::coloursFor(mode);
        QTEST(c.start, "start");
        QTEST(c.end, "end");
    }

    void idleSettlesAtTheFloor()
    {
        std::chrono::milliseconds at;
        SoundwaveModel model = settledAt(1.0, at);
        // 300 steps are 4.8 s, or 30 fall constants, leaving exp(-30). They also replace the whole
        // history, which needs 25 samples at 48 ms, 1.2 s. The 0.9 passed as the voice has no
        // effect in idle.
        for (int i = 0; i < 5 * 60; ++i) {
            at += 16ms;
            model.advance(at, soundwave::targetFor(WaveMode::idle, 0.0, 0.9));
        }
        QVERIFY(model.level() < 1e-6);
        for (const QRectF &bar : soundwave::barRects(model.history(), model.phase(), {800, 200}))
            QVERIFY(near(bar.height(), 5.0));
        const double a = soundwave::amplitude(model.level(), model.phase());
        QVERIFY(a >= 0.015 && a <= 0.055);
    }

    void blurSpreadsLikeANormalBlur_data()
    {
        QTest::addColumn<double>("sigma");
        QTest::addColumn<bool>("across");
        // A glow drawn at a quarter of the size needs a quarter of the blur, so a sigma of 10
        // becomes 2.5.
        QTest::newRow("the glow's own: 10 at a quarter, a vertical line") << 2.5 << false;
        QTest::newRow("the glow's own, a horizontal line") << 2.5 << true;
        QTest::newRow("a wider one") << 6.0 << false;
        QTest::newRow("sigma 10 at full size") << 10.0 << true;
    }
    void blurSpreadsLikeANormalBlur()
    {
        QFETCH(double, sigma);
        QFETCH(bool, across);
        // One line through the middle of an empty buffer, like a stroke.
        constexpr int kSide = 121;
        // With an odd side, index 60 is the exact middle and has 60 pixels on both sides, six
        // deviations of the widest blur, which keeps the edges away from the measured values.
        std::vector<float> values(kSide * kSide, 0.0f);
        for (int k = 0; k < kSide; ++k)
            values[std::size_t(across ? 60 * kSide + k : k * kSide + 60)] = 1.0f;
        std::vector<float> scratch;
        boxBlur(values, kSide, kSide, sigma, scratch);
        // Reads across the line, through its middle. Blurring along the line changes nothing
        // there, so these values are the blur's one-dimensional profile.
        const auto at = [&](int k) {
            return values[std::size_t(across ? k * kSide + 60 : 60 * kSide + k)];
        };

        double mass = 0.0;
        double spread = 0.0;
        for (int k = 0; k < kSide; ++k) {
            mass += at(k);
            spread += at(k) * (k - 60) * (k - 60);
        }
        // The line keeps its weight, spread with the wanted deviation, evenly on both sides.
        QVERIFY2(near(mass, 1.0, 1e-4), qPrintable(QString::number(mass)));
        const double deviation = std::sqrt(spread / mass);
        QVERIFY2(std::abs(deviation - sigma) < 0.1 * sigma, qPrintable(QString::number(deviation)));
        QVERIFY(near(at(57), at(63), 1e-6));
        QVERIFY(at(60) > at(57) && at(60) < 1.0f);
    }

    void blurDoesNotWrapAround()
    {
        // In memory the lit first column comes right after the last column of the row above, so a
        // horizontal pass running past the end of a row would pick it up.
        std::vector<float> values(40 * 10, 0.0f);
        for (int y = 0; y < 10; ++y)
            values[std::size_t(y * 40)] = 1.0f;
        std::vector<float> scratch;
        boxBlur(values, 40, 10, 2.5, scratch);
        QVERIFY(values[5 * 40 + 1] > 0.0f);
        // Against 0 QCOMPARE leaves no room for rounding, so the far edge has to be exactly dark.
        QCOMPARE(values[5 * 40 + 39], 0.0f);
    }

    void painterFollowsThePixelRatio_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::newRow("ordinary screen") << 1.0;
        QTest::newRow("high density screen") << 2.0;
        QTest::newRow("fractional scaling") << 1.5;
    }
    void painterFollowsThePixelRatio()
    {
        QFETCH(double, ratio);
        const QSizeF size(600, 160);
        SoundwaveModel model;
        for (int k = 1; k <= 60; ++k)
            model.advance(std::chrono::milliseconds(16 * k), 0.8);
        // The image is sized in device pixels while the painter works in logical ones: at 1.5, a
        // 600 by 160 area takes 900 by 240 pixels.
        QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Palette::panel);
        SoundwavePainter painter;
        {
            QPainter p(&image);
            painter.paint(p, size, model, WaveMode::listening);
        }
        // The middle bar, in device pixels, just inside both of its ends.
        const QRectF bar = soundwave::barRects(model.history(), model.phase(), size).at(24);
        const int x = int(bar.center().x() * ratio);
        QCOMPARE(image.pixelColor(x, int(bar.top() * ratio) + 2), Palette::green);
        QCOMPARE(image.pixelColor(x, int(bar.bottom() * ratio) - 3), Palette::green);
        // Between two bars above the waves, only the page (and at most a trace of glow).
        const int gap = int((bar.right() + 2.0) * ratio);
        const QColor page = image.pixelColor(gap, int((bar.top() - 4.0) * ratio));
        QVERIFY2(std::abs(page.green() - Palette::panel.green()) < 8, qPrintable(page.name()));
    }

    // The kept pictures were drawn with the glow at a quarter of the device pixels; at a quarter
    // of the logical size its blocks are coarser on a dense screen, a few steps of 8-bit colour
    // away at most, and the same on an ordinary one.
    void painterKeepsItsLook_data()
    {
        QTest::addColumn<WaveMode>("mode");
        QTest::addColumn<int>("ratio");
        QTest::addColumn<QString>("picture");
        QTest::newRow("idle, ordinary screen") << WaveMode::idle << 1 << u"idle@1x"_s;
        QTest::newRow("idle, high density screen") << WaveMode::idle << 2 << u"idle@2x"_s;
        QTest::newRow("speaking, ordinary screen") << WaveMode::speaking << 1 << u"speaking@1x"_s;
        QTest::newRow("speaking, high density screen")
            << WaveMode::speaking << 2 << u"speaking@2x"_s;
    }
    void painterKeepsItsLook()
    {
        QFETCH(WaveMode, mode);
        QFETCH(int, ratio);
        QFETCH(QString, picture);
        const QSizeF size(600, 160);
        const SoundwaveModel model = afterTicks(mode);
        QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        SoundwavePainter painter;
        // Twice, so that what the first frame leaves in the painter's buffers shows too.
        for (int pass = 0; pass < 2; ++pass) {
            // Refilled for each pass, so the second picture is not laid over the first; the
            // painter stays outside the loop to keep its buffers.
            image.fill(Palette::panel);
            QPainter p(&image);
            painter.paint(p, size, model, mode);
        }
        const QImage kept(
            test::sourceFile(u"tests/features/live/data/soundwave-"_s + picture + u".png"_s));
        QVERIFY2(!kept.isNull(), qPrintable(picture));
        QCOMPARE(kept.size(), image.size());
        const int largest = largestDifference(image.convertToFormat(QImage::Format_RGB32),
                                              kept.convertToFormat(QImage::Format_RGB32));
        QVERIFY2(largest <= 3, qPrintable(u"%1 steps apart"_s.arg(largest)));
    }

    // The comparison above sees a wrong picture: another moment of the same mode is far off.
    void lookComparisonSeesAnotherFrame()
    {
        const QSizeF size(600, 160);
        SoundwaveModel model = afterTicks(WaveMode::speaking);
        // Two steps towards full level, following on from tick 90, have to move some channel by
        // more than 40, far above the 3 that painterKeepsItsLook allows.
        model.advance(std::chrono::milliseconds(91 * 16), 1.0);
        model.advance(std::chrono::milliseconds(92 * 16), 1.0);
        QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Palette::panel);
        {
            QPainter p(&image);
            SoundwavePainter().paint(p, size, model, WaveMode::speaking);
        }
        const QImage kept(
            test::sourceFile(u"tests/features/live/data/soundwave-speaking@1x.png"_s));
        QVERIFY(!kept.isNull());
        QVERIFY(largestDifference(image.convertToFormat(QImage::Format_RGB32),
                                  kept.convertToFormat(QImage::Format_RGB32)) > 40);
    }

    // The painter keeps its frame and draws and lays on only the part that holds something, so
    // whatever a loud frame left there must not show in a quiet one.
    void quietFrameAfterALoudOneDrawsAsAFreshPainter_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<WaveMode>("loudMode");
        QTest::addColumn<WaveMode>("quietMode");
        QTest::newRow("speaking, ordinary screen")
            << 1.0 << WaveMode::speaking << WaveMode::speaking;
        QTest::newRow("speaking, high density screen")
            << 2.0 << WaveMode::speaking << WaveMode::speaking;
        QTest::newRow("listening, then idle, fractional scaling")
            << 1.5 << WaveMode::listening << WaveMode::idle;
    }
    void quietFrameAfterALoudOneDrawsAsAFreshPainter()
    {
        QFETCH(double, ratio);
        QFETCH(WaveMode, loudMode);
        QFETCH(WaveMode, quietMode);
        const QSizeF size(600, 160);
        std::chrono::milliseconds at;
        const SoundwaveModel loud = settledAt(1.0, at);
        const SoundwaveModel quiet;
        const auto paint = [&](SoundwavePainter &painter, const SoundwaveModel &model,
                               WaveMode mode) {
            QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Palette::panel);
            QPainter p(&image);
            painter.paint(p, size, model, mode);
            return image;
        };
        SoundwavePainter used;
        SoundwavePainter fresh;
        const QImage loudFrame = paint(used, loud, loudMode);
        const QImage afterLoud = paint(used, quiet, quietMode);
        const QImage expected = paint(fresh, quiet, quietMode);
        // The loud frame reaches far beyond the quiet one, so anything it left would show.
        QVERIFY(largestDifference(loudFrame, expected) > 100);
        // Compared without a tolerance: a single pixel left over in the used painter's buffers
        // fails the test.
        QCOMPARE(afterLoud, expected);
    }

    void painterDrawsNothingWithoutRoom_data()
    {
        QTest::addColumn<QSizeF>("size");
        // A side of zero or less has to leave the image untouched, although even a silent model
        // has bars of the minimum height to draw.
        QTest::newRow("no width") << QSizeF(0, 90);
        QTest::newRow("no height") << QSizeF(300, 0);
        QTest::newRow("negative") << QSizeF(-5, -5);
    }
    void painterDrawsNothingWithoutRoom()
    {
        QFETCH(QSizeF, size);
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            SoundwavePainter painter;
            SoundwaveModel model;
            painter.paint(p, size, model, WaveMode::speaking);
        }
        QImage empty(64, 64, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        QCOMPARE(image, empty);
    }
};

// The class has Q_OBJECT in a .cpp file, so its moc output is included below, after the class it
// belongs to.
QTEST_MAIN(TestSoundwave)
#include "test_soundwave.moc"
