/*
 * Draws one clickable row per typing language, with its marks, a share bar and a line on the next
 * band to reach. typingRowLook turns the raw figures into texts, share and colour without touching
 * a widget, and TypingRow lays them out. setProgress works out these looks first and compares them
 * with the ones on screen, then builds all rows anew if something would read differently. A click
 * goes through open to the computer section, on the tab of that language.
 */
#include "features/dashboard/typing_progress_card.h"

#include "core/format.h"
#include "kit/theme.h"
#include "kit/widgets/clear_layout.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/share_bar.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/tap_button.h"
#include "state/container.h"
#include "ui/score_color.h"
#include "ui/screen_providers.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace zp {

namespace {

// Gives the suffix of the row's object names; a language other than Nepali counts as English.
QString languageName(TypingLanguage language)
{
    return language == TypingLanguage::nepali ? QStringLiteral("nepali")
                                              : QStringLiteral("english");
}

// A row that takes clicks, with the hover tint in rounded corners.
class TypingRow final : public TapButton {
public:
    TypingRow(const TypingProgress &progress, std::function<void()> onTap, QWidget *parent)
        : TapButton(parent)
    {
        const QString lang = languageName(progress.language);
        const TypingRowLook look = typingRowLook(progress);
        setObjectName(QStringLiteral("typing-progress-") + lang);
        setCursor(Qt::PointingHandCursor);
        // WA_Hover makes Qt repaint the row as the pointer enters and leaves, which paintEvent
        // needs to show and remove its tint.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(6);

        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        auto *label = styledText(progress.label, TextStyles::label(), this);
        label->setWordWrap(false);
        label->setObjectName(QStringLiteral("typing-label-") + lang);
        line->addWidget(label, 1);
        auto *marks = styledText(look.marks, TextStyles::label().withColour(look.colour), this);
        marks->setWordWrap(false);
        marks->setObjectName(QStringLiteral("typing-marks-") + lang);
        line->addWidget(marks);
        line->addWidget(new IconGlyph(QStringLiteral("chevron_right"), Palette::muted, 18, this));
        column->addLayout(line);

        auto *bar = new ShareBar(look.share, look.colour, this, 6);
        bar->setObjectName(QStringLiteral("typing-bar-") + lang);
        column->addWidget(bar);

        auto *detail =
            styledText(look.detail, TextStyles::smallText().withColour(Palette::muted), this);
        detail->setObjectName(QStringLiteral("typing-detail-") + lang);
        detail->setWordWrap(true);
        column->addWidget(detail);
        setOnTap(std::move(onTap));
    }

    // The row takes its size from its own layout. Height for width matters because the detail line
    // wraps: a narrower card needs taller rows.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A row at rest gets no background. When it is both hovered and focused, the focus colour
        // wins.
        if (!isHovered() && !hasFocus())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        painting::roundedBox(p, rect(), theme::kRadius,
                             hasFocus() ? Palette::focusOverlay : Palette::hoverTint, std::nullopt);
    }
};

} // namespace

// Whether the language was tried depends on the attempts alone. A row with attempts but no best
// marks therefore counts as 0 marks and still gets a score colour, while an untried one is muted
// and shows a dash.
TypingRowLook typingRowLook(const TypingProgress &progress)
{
    TypingRowLook look;
    const double best = progress.bestMarks.value_or(0.0);
    // Full marks of 0 give a share of 0 instead of a division by zero. Best marks of 12 out of 20
    // give 0.6; 25 out of 20 would be held at 1.
    look.share = progress.maxMarks == 0 ? 0.0 : std::clamp(best / progress.maxMarks, 0.0, 1.0);
    look.tried = progress.attempts >= 1;
    look.colour = look.tried ? scoreColor(look.share) : Palette::muted;
    look.marks = look.tried
                     ? formatMarks(best) + QStringLiteral(" / ") + formatMarks(progress.maxMarks)
                     : QStringLiteral("—");

    QString next;
    if (!progress.nextWpm) {
        next = QStringLiteral("Top band reached");
    } else {
        next = (look.tried ? QStringLiteral("Next") : QStringLiteral("First marks")) +
               QStringLiteral(": ") + formatScore(*progress.nextWpm) + QStringLiteral(" words/min");
        // Without the marks the band is still worth naming; only the "earns" part goes.
        if (progress.nextMarks)
            next += QStringLiteral(" earns ") + formatMarks(*progress.nextMarks);
    }
    if (!look.tried) {
        look.detail = QStringLiteral("Not tried yet · ") + next;
        return look;
    }
    // Rounded to one decimal: 31.26 becomes 312.6, then 313, then 31.3. Attempts without a
    // recorded speed show a dash.
    const QString speed = progress.bestWpm
                              ? formatScore(std::round(*progress.bestWpm * 10.0) / 10.0)
                              : QStringLiteral("—");
    look.detail =
        QStringLiteral("Best ") + speed + QStringLiteral(" words/min · ") +
        QString::number(progress.attempts) +
        (progress.attempts == 1 ? QStringLiteral(" attempt") : QStringLiteral(" attempts")) +
        QStringLiteral(" · ") + next;
    return look;
}

TypingProgressCard::TypingProgressCard(QList<TypingProgress> progress, QWidget *parent)
    : AppCard(parent)
{
    setObjectName(QStringLiteral("typing-progress"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *title = styledText(QStringLiteral("Typing progress"), TextStyles::title(), content);
    title->setObjectName(QStringLiteral("typing-progress-title"));
    column->addWidget(title);
    m_rows = new QWidget(content);
    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    column->addWidget(m_rows);
    column->addStretch(1);
    setChild(content);
    // Comes last because setProgress fills the layout of m_rows.
    setProgress(std::move(progress));
}

void TypingProgressCard::setProgress(QList<TypingProgress> progress)
{
    // Stored before the early return below, so progress() gives the newest figures even when the
    // rows stay as they are.
    m_progress = std::move(progress);
    QList<Shown> shown;
    for (const TypingProgress &p : m_progress)
        shown.append({p.language, p.label, typingRowLook(p)});
    // Compares what the rows show, not the raw figures: a best speed going from 31.26 to 31.34
    // reads as 31.3 both times and causes no rebuild by itself. m_built lets the first call
    // through, as an empty list would otherwise equal the still empty m_shown.
    if (m_built && shown == m_shown)
        return;
    m_built = true;
    m_shown = shown;
    clearLayout(m_rows->layout());
    for (const TypingProgress &p : m_progress) {
        // The lambda needs its own copy of the language, because it is called long after the
        // loop's reference p is gone.
        const TypingLanguage language = p.language;
        m_rows->layout()->addWidget(new TypingRow(
            p, [this, language] { open(language); }, m_rows));
    }
}

void TypingProgressCard::open(TypingLanguage language)
{
    openSection(zp::Container::of(this), Section::computer,
                language == TypingLanguage::nepali ? ComputerTab::nepali : ComputerTab::english);
}

} // namespace zp
