/*
 * Drives the soundwave widget in a real window on a fake clock and checks when it ticks, when it
 * asks for a level and what it draws. Stage builds the window, the visualiser and the level
 * function, whose calls it counts. A test calls show, advances the clock, on which the widget
 * ticks every 16 ms, and then reads the model or renders the window to an image. Until the window
 * is shown, nothing ticks.
 */
#include "fake_clock.h"
#include "ui_kit.h"

#include "features/live/soundwave.h"
#include "kit/theme.h"
#include "kit/widgets/painting.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;
using namespace zp;
using namespace zp::test;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(zp::WaveMode)

namespace {

// The visualiser in a window of the page's colour, its level function counting its calls.
struct Stage {
    // The visualiser is a child of `window` and uses the clock, `level` and `asked`. Members are
    // destroyed in reverse order, so `window` takes the visualiser with it while the other three
    // still exist.
    FakeClock clock;
    double level = 0.6;
    int asked = 0;
    QWidget window;
    SoundwaveVisualizer *wave;

    explicit Stage(WaveMode mode, int height = 300)
    {
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Palette::panel);
        window.setPalette(palette);
        auto *layout = new QVBoxLayout(&window);
        // Without margins the visualiser fills the window, so coordinates from barRects serve as
        // image pixels unchanged.
        layout->setContentsMargins(0, 0, 0, 0);
        wave = new SoundwaveVisualizer(
            [this] {
                ++asked;
                return level;
            },
            mode, height, clock, &window);
        layout->addWidget(wave);
        window.resize(1200, height);
    }
    [[nodiscard]] bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    [[nodiscard]] QImage render()
    {
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Palette::panel);
        window.render(&image);
        return image;
    }
};

QString modeName(WaveMode mode)
{
    switch (mode) {
    case WaveMode::idle:
        return u"idle"_s;
    case WaveMode::listening:
        return u"listening"_s;
    case WaveMode::thinking:
        return u"thinking"_s;
    case WaveMode::speaking:
        return u"speaking"_s;
    }
    // The switch has no default, so a compiler can warn of a mode not listed; this return serves
    // values outside the enum.
    return {};
}

int distance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

} // namespace

class TestSoundwaveWidget : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }

    void ticksOnlyWhileShown()
    {
        Stage stage(WaveMode::listening, 90);
        QCOMPARE(stage.wave->height(), 90);
        stage.clock.advance(1s);
        QVERIFY(!stage.wave->ticking());
        QCOMPARE(stage.asked, 0);

        QVERIFY(stage.show());
        QVERIFY(stage.wave->ticking());
        stage.clock.advance(160ms);
        // 160 ms hold ten ticks, with one call each. The level is then 0.6 * (1 - exp(-4)), about
        // 0.59.
        QCOMPARE(stage.asked, 10);
        QVERIFY(stage.wave->model().level() > 0.5);

        stage.window.hide();
        QVERIFY(!stage.wave->ticking());
        QCOMPARE(stage.clock.activeTimers(), 0);
        const double phase = stage.wave->model().phase();
        stage.clock.advance(5s);
        QCOMPARE(stage.wave->model().phase(), phase);

        // Shown again, the first frame after the pause moves the picture by one frame only.
        QVERIFY(stage.show());
        stage.clock.advance(16ms);
        const double level = stage.wave->model().level();
        QVERIFY(qAbs(stage.wave->model().phase() - phase - 0.016 * (level * 5.0 + 1.2)) < 1e-9);
    }

    void modeChangeKeepsTheModel()
    {
        Stage stage(WaveMode::speaking);
        QVERIFY(stage.show());
        stage.clock.advance(480ms);
        const int asked = stage.asked;
        const double level = stage.wave->model().level();
        QVERIFY(level > 0.55);

        stage.wave->setMode(WaveMode::idle);
        QVERIFY(stage.wave->ticking());
        stage.clock.advance(16ms);
        // The level falls from where it was; idle never asks for a level.
        QVERIFY(stage.wave->model().level() < level);
        // One idle tick leaves 0.6 * exp(-0.1), about 0.54; a model started afresh would be at 0.
        QVERIFY(stage.wave->model().level() > 0.5);
        QCOMPARE(stage.asked, asked);

        stage.wave->setMode(WaveMode::thinking);
        stage.clock.advance(1300ms);
        QCOMPARE(stage.asked, asked);
        // The thinking pulse peaks at 0.26, and 1.3 s, about eight fall constants, bring the level
        // down to it.
        QVERIFY(stage.wave->model().level() < 0.3);
    }

    void rendersEachMode_data()
    {
        QTest::addColumn<WaveMode>("mode");
        QTest::addColumn<QColor>("bar");
        // Idle runs between two colours, so its middle bar is expected to be their even mix.
        QTest::newRow("idle") << WaveMode::idle
                              << painting::mix(Palette::muted, Palette::border, 0.5);
        QTest::newRow("listening") << WaveMode::listening << Palette::green;
        QTest::newRow("thinking") << WaveMode::thinking << Palette::amber;
        QTest::newRow("speaking") << WaveMode::speaking << Palette::blue;
    }
    void rendersEachMode()
    {
        QFETCH(WaveMode, mode);
        QFETCH(QColor, bar);
        Stage stage(mode);
        QVERIFY(stage.show());
        // These are 75 ticks with a sample at every third, 25 in all, which just fills the
        // history.
        stage.clock.advance(1200ms);
        const QImage image = stage.render();
        QVERIFY(!saveImage(image, u"soundwave-"_s + modeName(mode)).isEmpty());

        // The middle bar, just inside its lower end, is the mode's colour.
        const QRectF middle =
            soundwave::barRects(stage.wave->model().history(), stage.wave->model().phase(),
                                QSizeF(stage.wave->size()))
                .at(24);
        // Even the lowest bar runs from 147.5 to 152.5, so row 152 - 2 = 150 still lies inside it.
        const QColor got =
            image.pixelColor(middle.center().toPoint().x(), int(middle.bottom()) - 2);
        QVERIFY2(distance(got, bar) < 40, qPrintable(got.name()));
        // Far from the picture the page shows through.
        QCOMPARE(image.pixelColor(20, 10), Palette::panel);
        // The glow lights the page above the waves' ends, where no bar or line is drawn.
        const QColor glow = image.pixelColor(125, 150 - 12);
        QVERIFY2(glow != Palette::panel, qPrintable(glow.name()));
    }
};

QTEST_MAIN(TestSoundwaveWidget)
#include "test_soundwave_widget.moc"
