#pragma once

#include "core/clock.h"
#include "features/live/wave_mode.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QPainter;

namespace zp {

// One of the three sine waves drawn over the bars.
struct WaveParams {
    double alpha;  // opacity
    double freq;   // cycles across the width
    double k;      // share of the amplitude
    double speed;  // multiplier of the phase
    double stroke; // line width
};

inline constexpr std::array<WaveParams, 3> kWaves{{
    {1.0, 1.6, 1.0, 1.0, 3.0},
    {0.65, 2.4, 0.62, -1.3, 2.0},
    {0.45, 3.3, 0.38, 1.9, 1.5},
}};

// The smoothed level, the animation phase and the short history of levels the picture shows.
class SoundwaveModel {
public:
    static constexpr int kBars = 49;
    static constexpr int kHistory = 25;
    static constexpr std::chrono::milliseconds kSampleEvery{45};
    // A longer gap (a pause, a restarted ticker) counts as one ordinary frame.
    static constexpr std::chrono::milliseconds kLongestStep{250};
    static constexpr std::chrono::milliseconds kStandInStep{16};

    // One frame: `elapsed` is the ticker's time since it started, `target` the wanted level.
    void advance(std::chrono::milliseconds elapsed, double target);

    [[nodiscard]] double level() const { return m_level; }
    [[nodiscard]] double phase() const { return m_phase; }
    // Oldest first; the newest is the middle bar.
    [[nodiscard]] const std::array<double, kHistory> &history() const { return m_history; }

private:
    double m_level = 0.0;
    double m_phase = 0.0;
    std::chrono::milliseconds m_last{0};
    std::chrono::milliseconds m_sinceSample{0};
    std::array<double, kHistory> m_history{};
};

// The geometry and colours of one frame, apart from any painter.
namespace soundwave {

// The wanted level of a frame: the level function while someone speaks, a 1.3 s pulse while
// the panel thinks, nothing while idle.
[[nodiscard]] double targetFor(WaveMode mode, double elapsedSeconds, double level);

struct Area {
    double width;  // of the bars and waves, at most 980
    double left;   // their left edge, centred
    double centre; // the horizontal centre line
};
[[nodiscard]] Area areaFor(QSizeF size);

// Never quite flat, so an idle picture still breathes.
[[nodiscard]] double amplitude(double level, double phase);

using History = std::array<double, SoundwaveModel::kHistory>;
[[nodiscard]] QList<QRectF> barRects(const History &history, double phase, QSizeF size);

inline constexpr int kWavePoints = 121;
[[nodiscard]] QList<QPointF> wavePoints(const WaveParams &wave, double amplitude, double phase,
                                        QSizeF size);

struct Colours {
    QColor start;
    QColor end;
};
[[nodiscard]] Colours coloursFor(WaveMode mode);

} // namespace soundwave

// Draws a model in a mode's colours: bars, the waves' blurred glow, then the waves' lines.
// Qt's antialiased path filling costs about half a millisecond per wave here, so the picture is
// drawn by its own code into a frame buffer kept between frames, and only the rectangles that
// hold something are drawn and laid on the painter: bars as rounded boxes by their distance
// field, each wave (a function of x) column by column, the glow in a buffer at a quarter of the
// logical size blurred with three box passes.
class SoundwavePainter {
public:
    static constexpr double kGlowSigma = 10.0;
    // The glow is blurred at this share of the logical size, whatever the pixel ratio: a sigma
    // of 10 leaves nothing finer to see.
    static constexpr double kGlowScale = 0.25;

    void paint(QPainter &painter, QSizeF size, const SoundwaveModel &model, WaveMode mode);

private:
    // Columns [from, to) of device pixels.
    struct Span {
        int from;
        int to;
        [[nodiscard]] bool empty() const { return to <= from; }
        void take(int x0, int x1)
        {
            from = std::min(from, x0);
            to = std::max(to, x1);
        }
    };
    // Rows of cells first..last, laid on the painter as one rectangle.
    struct Run {
        int first;
        int last;
        Span span;
    };
    struct Frame;

    // The three passes, in the order they are laid: the glow, the bars under it, the waves'
    // lines over it. The glow's pass strokes and blurs its buffer and plans the spans and runs
    // that are laid on the painter before it writes.
    void paintGlow(const Frame &frame);
    void strokeGlow(const Frame &frame);
    void planRuns(const Frame &frame);
    void paintBars(const Frame &frame);
    void paintWaves(const Frame &frame);

    QImage m_frame;
    std::vector<float> m_glow;
    std::vector<float> m_scratch;
    std::vector<quint32> m_cellRow;                // one row of the glow, as pixels
    std::vector<std::pair<int, int>> m_cellStarts; // first pixel and column of each cell
    std::vector<float> m_columns;                  // a bar's coverage beside its corners
    std::vector<Span> m_spans;                     // what each row of cells holds
    std::vector<int> m_rowFirstPixel;              // each row of cells' first row of pixels
    std::vector<Run> m_runs;
};

// Three box blurs of a single-channel width x height buffer, in place: close to a normal blur of
// `sigma` cells. Outside the buffer counts as 0.
void boxBlur(std::vector<float> &values, int width, int height, double sigma,
             std::vector<float> &scratch);

// The animated sound picture of the live screens, as wide as its layout and `height` high. A
// ticker of about 60 frames a second runs while it is shown and stops while it is hidden.
class SoundwaveVisualizer final : public QWidget {
    Q_OBJECT
public:
    using LevelFunction = std::function<double()>;
    static constexpr std::chrono::milliseconds kFrame{16};

    SoundwaveVisualizer(LevelFunction level, WaveMode mode, int height,
                        Clock &clock = Clock::system(), QWidget *parent = nullptr);
    ~SoundwaveVisualizer() override;

    // Keeps the model and the ticker: only the target and the colours change.
    void setMode(WaveMode mode);
    [[nodiscard]] WaveMode mode() const { return m_mode; }
    [[nodiscard]] const SoundwaveModel &model() const { return m_model; }
    [[nodiscard]] bool ticking() const { return m_ticker->isActive(); }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void onTick();

    LevelFunction m_level;
    WaveMode m_mode;
    Clock &m_clock;
    std::unique_ptr<Timer> m_ticker;
    qint64 m_startedMs = -1;
    SoundwaveModel m_model;
    SoundwavePainter m_painter;
};

} // namespace zp
