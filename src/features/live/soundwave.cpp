#include "features/live/soundwave.h"

#include "kit/theme.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zp {

using namespace std::chrono_literals;

void SoundwaveModel::advance(std::chrono::milliseconds elapsed, double target)
{
    std::chrono::milliseconds dt = elapsed - m_last;
    m_last = elapsed;
    if (dt < 0ms || dt > kLongestStep)
        dt = kStandInStep;
    const double t = std::isfinite(target) ? std::clamp(target, 0.0, 1.0) : 0.0;
    // Rises quickly so a word shows at once, falls slowly so the picture does not flicker.
    const double tau = t > m_level ? 0.04 : 0.16;
    const double seconds = double(dt.count()) / 1000.0;
    m_level += (t - m_level) * (1.0 - std::exp(-seconds / tau));
    m_phase += seconds * (m_level * 5.0 + 1.2);
    m_sinceSample += dt;
    if (m_sinceSample >= kSampleEvery) {
        // No carry-over: at 60 frames a second a sample is taken every third frame.
        m_sinceSample = 0ms;
        std::rotate(m_history.begin(), m_history.begin() + 1, m_history.end());
        m_history.back() = m_level;
    }
}

namespace soundwave {

double targetFor(WaveMode mode, double elapsedSeconds, double level)
{
    switch (mode) {
    case WaveMode::speaking:
    case WaveMode::listening:
        return level;
    case WaveMode::thinking:
        return 0.16 + 0.1 * std::sin(2.0 * std::numbers::pi * elapsedSeconds / 1.3);
    case WaveMode::idle:
        break;
    }
    return 0.0;
}

Area areaFor(QSizeF size)
{
    const double width = std::min(0.92 * size.width(), 980.0);
    return {width, (size.width() - width) / 2.0, size.height() / 2.0};
}

double amplitude(double level, double phase)
{
    return std::max(level, 0.035 + 0.02 * std::sin(0.8 * phase));
}

namespace {

constexpr int kMiddle = SoundwaveModel::kBars / 2;

// The parts of a frame that depend only on a bar's or a point's place, worked out once: each
// call into the maths library costs more than the arithmetic around it.
const std::array<double, kMiddle + 1> &barEnvelopes()
{
    static const auto table = [] {
        std::array<double, kMiddle + 1> out{};
        for (int d = 0; d <= kMiddle; ++d)
            out[std::size_t(d)] = std::pow(std::cos(d * std::numbers::pi / 51.0), 1.4);
        return out;
    }();
    return table;
}

// How far each point stands from the pinned ends: sin² of its place along the area.
const std::array<double, kWavePoints> &wavePins()
{
    static const auto table = [] {
        std::array<double, kWavePoints> out{};
        for (int j = 0; j < kWavePoints; ++j) {
            const double g = double(j) / (kWavePoints - 1) * std::numbers::pi;
            out[std::size_t(j)] = std::sin(g) * std::sin(g);
        }
        return out;
    }();
    return table;
}

} // namespace

QList<QRectF> barRects(const History &history, double phase, QSizeF size)
{
    const Area area = areaFor(size);
    const double slot = area.width / SoundwaveModel::kBars;
    const double width = 0.56 * slot;
    QList<QRectF> out;
    out.reserve(SoundwaveModel::kBars);
    for (int i = 0; i < SoundwaveModel::kBars; ++i) {
        const int d = std::abs(i - kMiddle);
        const double value = history[std::size_t(kMiddle - d)];
        const double envelope = barEnvelopes()[std::size_t(d)];
        const double wobble = 0.88 + 0.12 * std::sin(3.0 * phase + 0.7 * i);
        const double h = std::clamp(value * envelope * wobble, 0.0, 1.0);
        const double height = h * (0.78 * size.height() - 5.0) + 5.0;
        out.append(QRectF(area.left + i * slot + (slot - width) / 2.0, area.centre - height / 2.0,
                          width, height));
    }
    return out;
}

QList<QPointF> wavePoints(const WaveParams &wave, double amplitude, double phase, QSizeF size)
{
    const Area area = areaFor(size);
    const std::array<double, kWavePoints> &pins = wavePins();
    QList<QPointF> out;
    out.reserve(kWavePoints);
    for (int j = 0; j < kWavePoints; ++j) {
        const double u = double(j) / (kWavePoints - 1);
        const double g = u * std::numbers::pi;
        const double pin = pins[std::size_t(j)];
        const double y = area.centre + 0.34 * size.height() * amplitude *
                                           std::sin(2.0 * g * wave.freq + phase * wave.speed) *
                                           wave.k * pin;
        out.append(QPointF(area.left + u * area.width, y));
    }
    return out;
}

Colours coloursFor(WaveMode mode)
{
    switch (mode) {
    case WaveMode::listening:
        return {Palette::green, Palette::green};
    case WaveMode::thinking:
        return {Palette::amber, Palette::amber};
    case WaveMode::speaking:
        return {Palette::blue, Palette::blue};
    case WaveMode::idle:
        break;
    }
    return {Palette::muted, Palette::border};
}

} // namespace soundwave

namespace {

// x times a / 255 on each of the four bytes at once.
inline quint32 byteMul(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return x | t;
}

// A premultiplied colour laid over a pixel with a coverage of 0..1.
inline void blend(quint32 &pixel, quint32 colour, float coverage)
{
    if (coverage <= 0.0f)
        return;
    const quint32 source =
        coverage >= 1.0f ? colour : byteMul(colour, quint32(coverage * 255.0f + 0.5f));
    pixel = source + byteMul(pixel, 255u - (source >> 24));
}

inline quint32 premultiplied(const QColor &colour, double alpha)
{
    return qPremultiply(withAlpha(colour, alpha * colour.alphaF()).rgba());
}

// Linear mix of two premultiplied colours, t in 0..1.
inline quint32 mixPremultiplied(quint32 a, quint32 b, double t)
{
    if (a == b)
        return a;
    const quint32 w = quint32(std::clamp(t, 0.0, 1.0) * 255.0 + 0.5);
    return byteMul(a, 255u - w) + byteMul(b, w);
}

struct Target {
    quint32 *bits;
    int stride; // in pixels
    int width;
    int height;

    [[nodiscard]] quint32 &at(int x, int y) const { return bits[qsizetype(y) * stride + x]; }
};

// A premultiplied colour put under a pixel (what is there stays in front) with a coverage of 0..1.
inline void blendUnder(quint32 &pixel, quint32 colour, float coverage)
{
    if (coverage <= 0.0f)
        return;
    const quint32 source =
        coverage >= 1.0f ? colour : byteMul(colour, quint32(coverage * 255.0f + 0.5f));
    pixel += byteMul(source, 255u - (pixel >> 24));
}

// A rounded box of radius r around (cx, cy) with half sizes hx, hy, antialiased by the distance
// of each pixel's centre to its edge, put under what the target holds. `sameAsAbove(y)` says
// that row y held what row y - 1 held across the box, so a row beside the corners can take the
// row above's result.
template <typename SameAsAbove>
void fillRoundedBoxUnder(const Target &t, const QRectF &box, double radius, quint32 colour,
                         std::vector<float> &columns, SameAsAbove sameAsAbove)
{
    const double cx = box.center().x();
    const double cy = box.center().y();
    const double hx = box.width() / 2.0;
    const double hy = box.height() / 2.0;
    const double r = std::min({radius, hx, hy});
    const int x0 = std::max(0, int(std::floor(box.left())));
    const int x1 = std::min(t.width, int(std::ceil(box.right())));
    const int y0 = std::max(0, int(std::floor(box.top())));
    const int y1 = std::min(t.height, int(std::ceil(box.bottom())));
    if (x1 <= x0)
        return;
    // Beside the corners (qy <= 0) the distance is along x alone once r is half a pixel or more:
    // wherever qy would win, the coverage is whole either way.
    columns.resize(std::size_t(x1 - x0));
    for (int x = x0; x < x1; ++x) {
        const double qx = std::abs(x + 0.5 - cx) - (hx - r);
        columns[std::size_t(x - x0)] = float(std::clamp(0.5 - (qx - r), 0.0, 1.0));
    }
    bool straightAbove = false;
    for (int y = y0; y < y1; ++y) {
        const double qy = std::abs(y + 0.5 - cy) - (hy - r);
        quint32 *line = &t.at(0, y);
        if (qy <= 0.0 && r >= 0.5) {
            if (straightAbove && sameAsAbove(y)) {
                std::copy_n(line - t.stride + x0, x1 - x0, line + x0);
                continue;
            }
            straightAbove = true;
            // The glow under a bar comes in blocks of one colour: the last result is reused.
            quint32 before = 0, after = 0;
            bool known = false;
            for (int x = x0; x < x1; ++x) {
                const float coverage = columns[std::size_t(x - x0)];
                if (coverage < 1.0f) {
                    blendUnder(line[x], colour, coverage);
                    continue;
                }
                if (!known || line[x] != before) {
                    before = line[x];
                    after = before + byteMul(colour, 255u - (before >> 24));
                    known = true;
                }
                line[x] = after;
            }
            continue;
        }
        straightAbove = false;
        for (int x = x0; x < x1; ++x) {
            const double qx = std::abs(x + 0.5 - cx) - (hx - r);
            // Only the corners need the true distance; elsewhere it is along one axis.
            const double d =
                (qx > 0.0 && qy > 0.0) ? std::sqrt(qx * qx + qy * qy) - r : std::max(qx, qy) - r;
            blendUnder(line[x], colour, float(std::clamp(0.5 - d, 0.0, 1.0)));
        }
    }
}

// Where the polyline through `points` (x rising) crosses the column at x, and its slope there.
struct Crossing {
    double y;
    double slope;
};
Crossing crossingAt(const QList<QPointF> &points, double x)
{
    const double first = points.first().x();
    const double step = (points.last().x() - first) / double(points.size() - 1);
    const int j = std::clamp(int((x - first) / step), 0, int(points.size()) - 2);
    const QPointF a = points.at(j);
    const QPointF b = points.at(j + 1);
    const double slope = (b.y() - a.y()) / (b.x() - a.x());
    return {a.y() + (x - a.x()) * slope, slope};
}

// How much of the cell [from, from + 1) the span [top, bottom] covers.
inline float overlap(double top, double bottom, double from)
{
    return float(std::clamp(std::min(bottom, from + 1.0) - std::max(top, from), 0.0, 1.0));
}

// One line of `count` cells averaged over 2r + 1 neighbours; outside is 0.
void blurLine(const float *src, float *dst, int count, int r)
{
    const float share = 1.0f / float(2 * r + 1);
    float sum = 0.0f;
    for (int k = 0; k <= std::min(r, count - 1); ++k)
        sum += src[k];
    for (int i = 0; i < count; ++i) {
        dst[i] = sum * share;
        if (i + r + 1 < count)
            sum += src[i + r + 1];
        if (i - r >= 0)
            sum -= src[i - r];
    }
}

// Every column of a width x height buffer at once, row by row: the sums of blurLine down each
// column, in the same order, while memory is read straight through.
void blurColumns(const float *src, float *dst, float *sums, int width, int height, int r)
{
    const float share = 1.0f / float(2 * r + 1);
    std::fill_n(sums, width, 0.0f);
    for (int k = 0; k <= std::min(r, height - 1); ++k) {
        const float *row = src + qsizetype(k) * width;
        for (int x = 0; x < width; ++x)
            sums[x] += row[x];
    }
    for (int i = 0; i < height; ++i) {
        float *out = dst + qsizetype(i) * width;
        for (int x = 0; x < width; ++x)
            out[x] = sums[x] * share;
        if (i + r + 1 < height) {
            const float *in = src + qsizetype(i + r + 1) * width;
            for (int x = 0; x < width; ++x)
                sums[x] += in[x];
        }
        if (i - r >= 0) {
            const float *gone = src + qsizetype(i - r) * width;
            for (int x = 0; x < width; ++x)
                sums[x] -= gone[x];
        }
    }
}

} // namespace

void boxBlur(std::vector<float> &values, int width, int height, double sigma,
             std::vector<float> &scratch)
{
    if (width <= 0 || height <= 0 || sigma <= 0.0 ||
        values.size() < std::size_t(width) * std::size_t(height))
        return;
    constexpr int kPasses = 3;
    // The box whose three passes have the variance of the normal blur.
    const double ideal = std::sqrt(12.0 * sigma * sigma / kPasses + 1.0);
    const int r = std::max(1, int(std::lround((ideal - 1.0) / 2.0)));
    // The rows' pass, then the columns' with their running sums after the buffer.
    const std::size_t cells = std::size_t(width) * std::size_t(height);
    scratch.resize(cells + std::size_t(width));
    for (int pass = 0; pass < kPasses; ++pass) {
        for (int y = 0; y < height; ++y)
            blurLine(values.data() + qsizetype(y) * width, scratch.data() + qsizetype(y) * width,
                     width, r);
        blurColumns(scratch.data(), values.data(), scratch.data() + cells, width, height, r);
    }
}

namespace {

Target targetOf(QImage &frame)
{
    return {reinterpret_cast<quint32 *>(frame.bits()), int(frame.bytesPerLine() / 4), frame.width(),
            frame.height()};
}

inline quint32 glowAlpha(float value)
{
    return quint32(std::min(value, 1.0f) * 255.0f + 0.5f);
}

} // namespace

// What the passes of one frame share: its geometry in logical and device pixels, and the glow's
// cells.
struct SoundwavePainter::Frame {
    double dpr;
    soundwave::Colours colours;
    soundwave::Area area;
    QList<QRectF> bars;
    std::array<QList<QPointF>, 3> waves;
    // The device pixels that can hold anything.
    QRect dirty;
    // The glow's buffer, in cells, and a cell's side in device pixels.
    int gw = 0;
    int gh = 0;
    double cell = 0.0;
    // The rows of cells across `dirty`.
    int firstRow = 0;
    int rowCount = 0;

    [[nodiscard]] double along(double x) const
    {
        return std::clamp((x - area.left) / area.width, 0.0, 1.0);
    }
    [[nodiscard]] int cellOf(int pixel) const { return int((pixel + 0.5) / cell); }
    [[nodiscard]] QRectF deviceBox(const QRectF &bar) const
    {
        return QRectF(bar.topLeft() * dpr, bar.size() * dpr);
    }
};

void SoundwavePainter::paint(QPainter &painter, QSizeF size, const SoundwaveModel &model,
                             WaveMode mode)
{
    if (size.width() <= 0.0 || size.height() <= 0.0)
        return;
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
    if (m_frame.size() != pixels)
        m_frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);

    Frame frame{.dpr = dpr,
                .colours = soundwave::coloursFor(mode),
                .area = soundwave::areaFor(size),
                .bars = soundwave::barRects(model.history(), model.phase(), size)};
    const soundwave::Area &area = frame.area;
    const double amplitude = soundwave::amplitude(model.level(), model.phase());
    for (std::size_t i = 0; i < kWaves.size(); ++i)
        frame.waves[i] = soundwave::wavePoints(kWaves[i], amplitude, model.phase(), size);

    // Only the band that can hold anything is drawn and laid on the painter.
    const double glowPad = 3.0 * kGlowSigma + 2.0 * kWaves[0].stroke;
    double reach = glowPad;
    for (const QRectF &bar : frame.bars)
        reach = std::max(reach, bar.height() / 2.0 + 1.0);
    for (const auto &wave : frame.waves) {
        for (const QPointF &p : wave)
            reach = std::max(reach, std::abs(p.y() - area.centre) + glowPad);
    }
    const QRectF band =
        QRectF(area.left - glowPad, area.centre - reach, area.width + 2.0 * glowPad, 2.0 * reach)
            .intersected(QRectF(QPointF(0, 0), size));
    frame.dirty = QRectF(band.topLeft() * dpr, band.bottomRight() * dpr)
                      .toAlignedRect()
                      .intersected(m_frame.rect());
    if (frame.dirty.isEmpty())
        return;
    frame.gw = int(std::ceil(size.width() * kGlowScale));
    frame.gh = int(std::ceil(size.height() * kGlowScale));
    frame.cell = dpr / kGlowScale;
    frame.firstRow = frame.cellOf(frame.dirty.top());
    frame.rowCount = frame.cellOf(frame.dirty.bottom()) - frame.firstRow + 1;

    paintGlow(frame);
    paintBars(frame);
    paintWaves(frame);

    m_frame.setDevicePixelRatio(dpr);
    for (const Run &run : m_runs) {
        const int top = m_rowFirstPixel[std::size_t(run.first)];
        const QRect laid(run.span.from, top, run.span.to - run.span.from,
                         m_rowFirstPixel[std::size_t(run.last) + 1] - top);
        painter.drawImage(QRectF(QPointF(laid.topLeft()) / dpr, QSizeF(laid.size()) / dpr), m_frame,
                          QRectF(laid));
    }
}

void SoundwavePainter::strokeGlow(const Frame &frame)
{
    // Each wave's wide stroke in a buffer at a quarter of the logical size, blurred, then laid
    // on in the start colour. The three share one blur; a tenth-opaque glow over an earlier line
    // or under a later one looks the same. A sigma of 10 leaves nothing finer to see at any
    // pixel ratio, so the buffer does not grow with it.
    const double scale = kGlowScale;
    const int gw = frame.gw;
    const int gh = frame.gh;
    const soundwave::Area &area = frame.area;
    m_glow.assign(std::size_t(gw) * std::size_t(gh), 0.0f);
    for (std::size_t i = 0; i < kWaves.size(); ++i) {
        const double alpha = 0.1 * kWaves[i].alpha;
        for (int gx = 0; gx < gw; ++gx) {
            const double x = (gx + 0.5) / scale;
            if (x < area.left || x > area.left + area.width)
                continue;
            const Crossing c = crossingAt(frame.waves[i], x);
            const double half = 2.0 * kWaves[i].stroke * std::sqrt(1.0 + c.slope * c.slope);
            const double top = (c.y - half) * scale;
            const double bottom = (c.y + half) * scale;
            for (int gy = std::max(0, int(std::floor(top)));
                 gy < std::min(gh, int(std::ceil(bottom))); ++gy)
                m_glow[std::size_t(gy) * gw + gx] += float(alpha) * overlap(top, bottom, gy);
        }
    }
    boxBlur(m_glow, gw, gh, kGlowSigma * scale, m_scratch);
}

void SoundwavePainter::planRuns(const Frame &frame)
{
    const QRect &dirty = frame.dirty;
    const int gw = frame.gw;
    const int gh = frame.gh;
    const double cell = frame.cell;
    const int firstRow = frame.firstRow;
    const int rowCount = frame.rowCount;
    const auto cellOf = [&frame](int pixel) { return frame.cellOf(pixel); };
    // Where each column of cells starts across the band; the band's end closes the last.
    m_cellStarts.clear();
    for (int x = dirty.left(); x <= dirty.right();) {
        const int gx = cellOf(x);
        m_cellStarts.push_back({x, gx});
        x = std::max(x + 1, std::min(dirty.right() + 1, int(std::ceil((gx + 1) * cell - 0.5))));
    }
    m_cellStarts.push_back({dirty.right() + 1, gw});

    // Only what holds something is drawn and laid on: for each row of cells, the span that its
    // glow, the bars and the lines reach. Pixels outside keep whatever an earlier frame left
    // there and are not laid on the painter.
    m_spans.assign(std::size_t(rowCount), Span{dirty.right() + 1, dirty.left()});
    const auto spanOf = [&](int cellRow) -> Span & {
        return m_spans[std::size_t(cellRow - firstRow)];
    };
    const auto reachInto = [&](double top, double bottom, double left, double right) {
        const int y0 = std::max(dirty.top(), int(std::floor(top)));
        const int y1 = std::min(dirty.bottom() + 1, int(std::ceil(bottom)));
        const int x0 = std::max(dirty.left(), int(std::floor(left)));
        const int x1 = std::min(dirty.right() + 1, int(std::ceil(right)));
        if (y1 <= y0 || x1 <= x0)
            return;
        for (int k = cellOf(y0); k <= cellOf(y1 - 1); ++k)
            spanOf(k).take(x0, x1);
    };
    for (int k = firstRow; k < std::min(firstRow + rowCount, gh); ++k) {
        const float *row = m_glow.data() + qsizetype(k) * gw;
        for (std::size_t c = 0; c + 1 < m_cellStarts.size(); ++c) {
            const auto [x, gx] = m_cellStarts[c];
            if (gx < gw && glowAlpha(row[gx]) != 0)
                spanOf(k).take(x, m_cellStarts[c + 1].first);
        }
    }
    const double dpr = frame.dpr;
    for (const QRectF &bar : frame.bars) {
        const QRectF box = frame.deviceBox(bar);
        reachInto(box.top(), box.bottom(), box.left(), box.right());
    }
    for (std::size_t i = 0; i < kWaves.size(); ++i) {
        const QList<QPointF> &points = frame.waves[i];
        for (qsizetype j = 0; j + 1 < points.size(); ++j) {
            const QPointF a = points.at(j);
            const QPointF b = points.at(j + 1);
            const double slope = (b.y() - a.y()) / (b.x() - a.x());
            const double half = kWaves[i].stroke / 2.0 * std::sqrt(1.0 + slope * slope);
            // A pixel more on each side: a column by a point may take the next segment.
            reachInto((std::min(a.y(), b.y()) - half) * dpr - 1.0,
                      (std::max(a.y(), b.y()) + half) * dpr + 1.0, a.x() * dpr - 1.0,
                      b.x() * dpr + 1.0);
        }
    }
    // Neighbouring rows of cells become one rectangle unless it would hold many empty pixels:
    // each rectangle is a call into the painter.
    constexpr qsizetype kMergeWaste = 4096; // device pixels
    m_rowFirstPixel.assign(std::size_t(rowCount) + 1, dirty.bottom() + 1);
    for (int y = dirty.bottom(); y >= dirty.top(); --y)
        m_rowFirstPixel[std::size_t(cellOf(y) - firstRow)] = y;
    const auto heightOf = [&](int k) {
        return qsizetype(m_rowFirstPixel[std::size_t(k + 1)] - m_rowFirstPixel[std::size_t(k)]);
    };
    m_runs.clear();
    qsizetype used = 0;
    for (int k = 0; k < rowCount; ++k) {
        const Span span = m_spans[std::size_t(k)];
        if (span.empty())
            continue;
        if (!m_runs.empty() && m_runs.back().last == k - 1) {
            Run &run = m_runs.back();
            const qsizetype width =
                std::max(run.span.to, span.to) - std::min(run.span.from, span.from);
            const qsizetype height =
                m_rowFirstPixel[std::size_t(k + 1)] - m_rowFirstPixel[std::size_t(run.first)];
            const qsizetype nowUsed = used + qsizetype(span.to - span.from) * heightOf(k);
            if (width * height - nowUsed <= kMergeWaste) {
                run.span.take(span.from, span.to);
                run.last = k;
                used = nowUsed;
                continue;
            }
        }
        m_runs.push_back({k, k, span});
        used = qsizetype(span.to - span.from) * heightOf(k);
    }
    for (const Run &run : m_runs)
        std::fill(m_spans.begin() + run.first, m_spans.begin() + run.last + 1, run.span);
}

void SoundwavePainter::paintGlow(const Frame &frame)
{
    strokeGlow(frame);
    planRuns(frame);

    // The glow is the first thing in the band, so it is written rather than blended, and the
    // band needs no clearing. A glow this faint changes by less than a step of 8-bit colour from
    // one cell to the next, so each cell is laid on as a block of its own: one row of pixels per
    // row of cells, copied down the rows that cell covers.
    const Target target = targetOf(m_frame);
    const QRect &dirty = frame.dirty;
    const int gw = frame.gw;
    const int gh = frame.gh;
    const quint32 glowColour = premultiplied(frame.colours.start, 1.0);
    m_cellRow.resize(std::size_t(dirty.width()));
    int rowOf = -1;
    for (int y = dirty.top(); y <= dirty.bottom(); ++y) {
        const int gy = frame.cellOf(y);
        const Span span = m_spans[std::size_t(gy - frame.firstRow)];
        if (span.empty())
            continue;
        quint32 *line = &target.at(span.from, y);
        if (gy >= gh) {
            std::fill_n(line, span.to - span.from, 0u);
            continue;
        }
        if (gy != rowOf) {
            rowOf = gy;
            const float *row = m_glow.data() + qsizetype(gy) * gw;
            for (std::size_t k = 0; k + 1 < m_cellStarts.size(); ++k) {
                const auto [x, gx] = m_cellStarts[k];
                quint32 colour = 0;
                if (gx < gw) {
                    const quint32 a8 = glowAlpha(row[gx]);
                    colour = a8 == 0 ? 0u : byteMul(glowColour, a8);
                }
                std::fill_n(m_cellRow.data() + (x - dirty.left()), m_cellStarts[k + 1].first - x,
                            colour);
            }
        }
        std::copy_n(m_cellRow.data() + (span.from - dirty.left()), span.to - span.from, line);
    }
}

void SoundwavePainter::paintBars(const Frame &frame)
{
    // Under the glow: a bar is a few pixels wide, so the gradient's colour at its middle fills
    // all of it.
    const Target target = targetOf(m_frame);
    const QList<QRectF> &bars = frame.bars;
    const int gh = frame.gh;
    const quint32 barStart = premultiplied(frame.colours.start, 1.0);
    const quint32 barEnd = premultiplied(frame.colours.end, 1.0);
    // Rows of one row of cells hold the same glow, so beside the corners a bar's row repeats
    // the row above, unless a neighbouring bar reaches into the same pixels.
    bool barsApart = true;
    for (qsizetype k = 1; k < bars.size(); ++k)
        barsApart = barsApart && std::ceil(frame.deviceBox(bars.at(k - 1)).right()) <=
                                     std::floor(frame.deviceBox(bars.at(k)).left());
    const auto sameGlowAsAbove = [&](int y) {
        return barsApart && std::min(frame.cellOf(y), gh) == std::min(frame.cellOf(y - 1), gh);
    };
    for (const QRectF &bar : bars) {
        const QRectF box = frame.deviceBox(bar);
        fillRoundedBoxUnder(target, box, box.width() / 2.0,
                            mixPremultiplied(barStart, barEnd, frame.along(bar.center().x())),
                            m_columns, sameGlowAsAbove);
    }
}

void SoundwavePainter::paintWaves(const Frame &frame)
{
    // Each column of a wave covers the pixels its stroke crosses there.
    const Target target = targetOf(m_frame);
    const soundwave::Area &area = frame.area;
    const double dpr = frame.dpr;
    for (std::size_t i = 0; i < kWaves.size(); ++i) {
        const quint32 start = premultiplied(frame.colours.start, kWaves[i].alpha);
        const quint32 end = premultiplied(frame.colours.end, kWaves[i].alpha);
        const int from = std::max(0, int(std::floor(area.left * dpr)));
        const int to = std::min(target.width, int(std::ceil((area.left + area.width) * dpr)));
        for (int x = from; x < to; ++x) {
            const double lx = (x + 0.5) / dpr;
            const Crossing c =
                crossingAt(frame.waves[i], std::clamp(lx, area.left, area.left + area.width));
            const double half = kWaves[i].stroke / 2.0 * std::sqrt(1.0 + c.slope * c.slope);
            const double top = (c.y - half) * dpr;
            const double bottom = (c.y + half) * dpr;
            const quint32 colour = mixPremultiplied(start, end, frame.along(lx));
            for (int y = std::max(0, int(std::floor(top)));
                 y < std::min(target.height, int(std::ceil(bottom))); ++y)
                blend(target.at(x, y), colour, overlap(top, bottom, y));
        }
    }
}

SoundwaveVisualizer::SoundwaveVisualizer(LevelFunction level, WaveMode mode, int height,
                                         Clock &clock, QWidget *parent)
    : QWidget(parent), m_level(std::move(level)), m_mode(mode), m_clock(clock),
      m_ticker(clock.createTimer())
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_ticker.get(), &Timer::timeout, this, &SoundwaveVisualizer::onTick);
}

SoundwaveVisualizer::~SoundwaveVisualizer() = default;

void SoundwaveVisualizer::setMode(WaveMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    update();
}

QSize SoundwaveVisualizer::sizeHint() const
{
    return {480, height()};
}

void SoundwaveVisualizer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_painter.paint(painter, size(), m_model, m_mode);
}

void SoundwaveVisualizer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_startedMs < 0)
        m_startedMs = m_clock.monotonicMs();
    m_ticker->start(kFrame);
}

void SoundwaveVisualizer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_ticker->stop();
}

void SoundwaveVisualizer::onTick()
{
    const std::chrono::milliseconds elapsed(m_clock.monotonicMs() - m_startedMs);
    const bool voiced = m_mode == WaveMode::speaking || m_mode == WaveMode::listening;
    const double level = voiced && m_level ? m_level() : 0.0;
    m_model.advance(elapsed, soundwave::targetFor(m_mode, double(elapsed.count()) / 1000.0, level));
    update();
}

} // namespace zp
