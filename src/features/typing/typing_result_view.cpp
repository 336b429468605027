/*
 * Lays out one finished typing attempt as a scrolling page. The TypingResultView constructor adds
 * the header, the marks, the notes, the band table and the word review in that order, each built
 * by a free function that reads the attempt and returns a widget or a layout. The attempt is read
 * only during construction and the view keeps no reference to it, so a changed attempt needs a new
 * view. Its flagged field reaches several sections: it mutes the marks and the candidate's band,
 * adds the line on withheld marks and turns the notes into warnings.
 */
#include "features/typing/typing_result_view.h"

#include "core/format.h"
#include "data/typing_scoring.h"
#include "features/typing/typing_texts.h"
#include "kit/keyboard_scroll.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/framed_box.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/scrolling_column.h"
#include "kit/widgets/styled_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

namespace zp {

namespace {

// A bordered box with a value over its label; the highlighted one has a blue border.
class StatTile final : public RoundedPanel {
public:
    // The key names the value label, not the tile, so a lookup by that name finds the figure
    // itself.
    StatTile(const QString &name, const QString &value, const QColor &colour, bool highlighted,
             const QString &key, QWidget *parent)
        : RoundedPanel(
              {Palette::raised, highlighted ? Palette::blue : Palette::border, theme::kRadius, 0.5},
              parent)
    {
        // Fixed so that a two-line label wraps inside the flow instead of being cut.
        setFixedSize(148, 92);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 12, 10);
        column->setSpacing(2);
        auto *v = styledText(
            value, TextStyles::title().withWeight(QFont::DemiBold).withColour(colour), this, key);
        v->setWordWrap(false);
        v->setAlignment(Qt::AlignHCenter);
        auto *n = styledText(name, TextStyles::smallText().withColour(Palette::muted), this);
        n->setAlignment(Qt::AlignHCenter);
        // The margins leave at most 148 - 24 = 124 px for the label, so longer names need their
        // second line; a third would not be shown.
        n->setMaxLines(2);
        column->addWidget(v);
        column->addWidget(n, 1);
    }
};

// A band row: raised and outlined when it is the candidate's.
class BandRow final : public RoundedPanel {
public:
    // The optional carries two things at once: whether this is the candidate's band and in which
    // colour to mark it. Without it the row keeps the default PanelLook and muted text.
    BandRow(const TypingBand &band, std::optional<QColor> mine, QWidget *parent)
        : RoundedPanel(mine ? PanelLook{Palette::raised, *mine, theme::kRadius, 0.5} : PanelLook{},
                       parent),
          m_mine(mine)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(8);
        const QColor ink = mine ? Palette::bright : Palette::muted;
        auto *range =
            styledText(bandRangeText(band) + QStringLiteral(" correct words a minute"),
                       TextStyles::body().withColour(ink), this, QStringLiteral("band-range"));
        row->addWidget(range, 1);
        // Sits between the range and the marks. The range has the only stretch in the row, so the
        // marks stay at the right edge with or without this label.
        if (mine)
            row->addWidget(styledText(QStringLiteral("you"),
                                      TextStyles::smallText().withColour(*mine), this,
                                      QStringLiteral("band-you")));
        row->addWidget(styledText(twoDecimals(band.marks) + QStringLiteral(" marks"),
                                  TextStyles::body().withWeight(QFont::Medium).withColour(ink),
                                  this, QStringLiteral("band-marks")));
    }

    [[nodiscard]] std::optional<QColor> mine() const { return m_mine; }

private:
    std::optional<QColor> m_mine;
};

// Gives marksCard, bandTable and review the same frame; the notes are put on the page without one.
QWidget *card(QWidget *body, QWidget *parent)
{
    auto *c = new AppCard(parent);
    c->setChild(body);
    return c;
}

QWidget *bandTable(const TypingAttempt &attempt, QWidget *parent)
{
    auto *body = new QWidget(parent);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(
        styledText(QStringLiteral("How the marks are given"), TextStyles::title(), body));
    // The divisor is the time limit, not the time the candidate took, so finishing early does not
    // raise the speed. By this formula 160 words typed with 10 wrong in a limit of 300 s come to
    // 150 / 5 = 30.
    column->addWidget(styledText(
        QStringLiteral("Correct words per minute = (total words typed − wrong words) ÷ ") +
            typingMinutes(attempt.timeLimitSeconds),
        TextStyles::smallText().withColour(Palette::muted), body,
        QStringLiteral("typing-formula")));
    // A flagged attempt still shows which band it reached, but in grey, as that band's marks were
    // not given.
    const QColor mineColour = attempt.flagged ? Palette::muted : Palette::blue;
    for (qsizetype i = 0; i < attempt.bands.size(); ++i) {
        // Rows keep the order of the attempt's bands. A bandIndex outside the list matches no row,
        // and then none is marked as the candidate's.
        auto *row =
            new BandRow(attempt.bands[i],
                        i == attempt.bandIndex ? std::optional(mineColour) : std::nullopt, body);
        row->setObjectName(QStringLiteral("band-") + QString::number(i));
        column->addWidget(row);
    }
    // The hint on the next step is left out when nextBand finds no band. It is worked out from the
    // time limit as well, in line with the formula above, and is shown for flagged attempts too.
    if (const auto next = nextBand(attempt.bands, attempt.correctWpm)) {
        const qint64 need = wordsNeeded(*next, attempt.timeLimitSeconds, attempt.correctWords);
        column->addWidget(styledText(nextStepText(*next, need),
                                     TextStyles::body().withColour(Palette::blue), body,
                                     QStringLiteral("typing-next-step")));
    }
    return card(body, parent);
}

// Stacks the word over an optional small line. The op decides the look: "ok" is plain, "wrong" is
// red and underlined, and any other value is drawn as a skipped word.
QWidget *reviewWord(const TypingDiffWord &word, const TextStyle &wordStyle, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const TextStyle small = TextStyles::smallText().withSize(12);
    // Takes over the line height factor of the main word but keeps its own size of 12, so that an
    // expected word in Devanagari has the same relative room as the word above it.
    const auto smallLine = [&](const QString &text, const QColor &colour, const QString &key) {
        TextStyle s = small.withColour(colour);
        s.lineHeight = wordStyle.lineHeight;
        auto *l = styledText(text, s, w, key);
        l->setWordWrap(false);
        l->setLineHeight(s.effectiveLineHeight());
        column->addWidget(l);
    };
    // Returns the label because the wrong and skipped branches still change its font. Both helpers
    // capture locals by reference and so must not outlive this call.
    const auto main = [&](const QString &text, const QColor &colour) {
        auto *l = styledText(text, wordStyle.withColour(colour), w, QStringLiteral("review-text"));
        l->setWordWrap(false);
        // The set's own line height, not the taller one PlainLabel gives Devanagari.
        l->setLineHeight(wordStyle.effectiveLineHeight());
        column->addWidget(l);
        return l;
    };
    if (word.op == u"ok") {
        w->setObjectName(QStringLiteral("review-ok"));
        // A missing text gives an empty label here, where reading the optional directly would be
        // undefined.
        main(word.typed.value_or(QString()), Palette::bright);
    } else if (word.op == u"wrong") {
        w->setObjectName(QStringLiteral("review-wrong"));
        PlainLabel *typed = main(word.typed.value_or(QString()), Palette::red);
        // Works on a copy, since a widget's font can only be changed by setting a whole new one;
        // the copy keeps the size and weight that styledText gave.
        QFont f = typed->font();
        f.setUnderline(true);
        typed->setFont(f);
        // A wrong word may have no expected counterpart; then only the red word is shown.
        if (word.expected)
            smallLine(*word.expected, Palette::muted, QStringLiteral("review-expected"));
        // An extra line beneath the expected word, not a replacement for it: such an entry can be
        // three lines high.
        if (word.hint == u"drawn_apart")
            smallLine(QStringLiteral("keys draw it apart"), Palette::amber,
                      QStringLiteral("review-drawn-apart"));
    } else {
        w->setObjectName(QStringLiteral("review-missing"));
        // Shows the expected word, as a skipped one has nothing typed to show.
        PlainLabel *expected = main(word.expected.value_or(QString()), Palette::amber);
        QFont f = expected->font();
        f.setStrikeOut(true);
        expected->setFont(f);
        smallLine(QStringLiteral("skipped"), Palette::muted, QStringLiteral("review-skipped"));
    }
    return w;
}

QWidget *review(const TypingAttempt &attempt, QWidget *parent)
{
    auto *body = new QWidget(parent);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(
        styledText(QStringLiteral("Your typing, word by word"), TextStyles::title(), body));
    column->addWidget(styledText(
        QStringLiteral(
            "Red words are wrong, with the expected word beneath. Amber words were skipped."),
        TextStyles::mutedBody(), body));
    // Returns early but still in a card with both headings, so the section does not vanish for an
    // attempt without a diff.
    if (attempt.diff.isEmpty()) {
        column->addWidget(styledText(QStringLiteral("Nothing was typed."), TextStyles::body(), body,
                                     QStringLiteral("review-empty")));
        return card(body, parent);
    }
    // The same size and line height factors as in TypingPassageView, so the review reads like the
    // passage did. A change to one should be made in the other as well.
    TextStyle wordStyle = TextStyles::body().withSize(16);
    wordStyle.lineHeight = attempt.language == TypingLanguage::nepali ? 1.7 : 1.5;
    auto *words = new QWidget(body);
    words->setObjectName(QStringLiteral("review-words"));
    auto *flow = new FlowLayout(words, 8, 8);
    // One widget for each entry is affordable here because the page is built once, while the live
    // passage changes with every reading.
    for (const TypingDiffWord &word : attempt.diff)
        flow->addWidget(reviewWord(word, wordStyle, words));
    column->addWidget(words);
    return card(body, parent);
}

using GoBack = std::function<void()>;

// The way back, the set's title and date, and Retake when there is one.
QHBoxLayout *resultHeader(const TypingAttempt &attempt, std::function<void()> onRetake,
                          const GoBack &goBack, QWidget *content)
{
    // Has no parent yet; the constructor's addLayout adopts it. The widgets in it belong to
    // content from the start.
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *arrow = new IconButton(QStringLiteral("arrow_back"), content);
    arrow->setObjectName(QStringLiteral("result-back"));
    arrow->setToolTip(QStringLiteral("Back"));
    arrow->setOnTap(goBack);
    // Aligned to the top, like Retake below, so that both stay level with the first line when a
    // long title wraps.
    row->addWidget(arrow, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(styledText(attempt.setTitle, TextStyles::headline(), content,
                                 QStringLiteral("result-title")));
    titles->addWidget(styledText(formatDateTime(attempt.createdAt), TextStyles::mutedBody(),
                                 content, QStringLiteral("result-date")));
    row->addLayout(titles, 1);
    // An empty callback means there is nothing to retake, so no button is made. The test has to
    // come before the move, which leaves the function in an unspecified state.
    if (onRetake) {
        auto *retake = new AppButton(QStringLiteral("Retake"), content);
        retake->setObjectName(QStringLiteral("typing-retake"));
        retake->setIconName(QStringLiteral("refresh"));
        retake->setOnPressed(std::move(onRetake));
        row->addWidget(retake, 0, Qt::AlignTop);
    }
    return row;
}

// The marks over the maximum, centred, in the colour of the share.
QHBoxLayout *marksLine(const TypingAttempt &attempt, const QColor &colour, QWidget *parent)
{
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    // Equal stretches at both ends keep the pair centred whatever the length of the figures.
    line->addStretch();
    // These are the marks actually given; tableMarks appears only in the line on withheld marks in
    // marksCard.
    auto *marks =
        styledText(formatMarks(attempt.marks),
                   TextStyles::headline().withSize(40).withWeight(QFont::Bold).withColour(colour),
                   parent, QStringLiteral("typing-marks"));
    marks->setWordWrap(false);
    // Both labels are aligned to the bottom, so the small maximum sits at the foot of the large
    // figure and not at its middle.
    line->addWidget(marks, 0, Qt::AlignBottom);
    auto *max = styledText(
        QStringLiteral("/ ") + formatMarks(attempt.maxMarks) + QStringLiteral(" marks"),
        TextStyles::title().withColour(Palette::muted), parent, QStringLiteral("typing-max"));
    max->setWordWrap(false);
    line->addWidget(max, 0, Qt::AlignBottom);
    line->addStretch();
    return line;
}

// The figures of the attempt, one tile each, the first highlighted.
QWidget *statTiles(const TypingAttempt &attempt, QWidget *parent)
{
    auto *stats = new QWidget(parent);
    stats->setObjectName(QStringLiteral("result-stats"));
    auto *statFlow = new FlowLayout(stats, 10, 10);
    // The order here is the order on the page, and the first entry gets the blue border: a tile
    // put in front would take over the highlight. The time tile shows the seconds taken, while the
    // band table works with the limit.
    const struct {
        QString name;
        QString value;
        QColor colour;
        QString key;
    } tiles[] = {
        {QStringLiteral("Correct words / minute"), formatScore(attempt.correctWpm), Palette::bright,
         QStringLiteral("result-cwpm")},
        {QStringLiteral("Words typed"), QString::number(attempt.totalWords), Palette::bright,
         QStringLiteral("result-typed")},
        {QStringLiteral("Correct words"), QString::number(attempt.correctWords), Palette::green,
         QStringLiteral("result-correct")},
        {QStringLiteral("Wrong words"), QString::number(attempt.wrongWords),
         attempt.wrongWords > 0 ? Palette::red : Palette::bright, QStringLiteral("result-wrong")},
        {QStringLiteral("Time"), formatMmSs(attempt.timeTakenSeconds), Palette::bright,
         QStringLiteral("result-time")},
        {QStringLiteral("Text not reached"),
         QString::number(attempt.unreachedWords) + QStringLiteral(" words"), Palette::bright,
         QStringLiteral("result-unreached")},
    };
    bool first = true;
    // The loop only needs the array while it runs; each tile builds its own labels from the entry.
    for (const auto &tile : tiles) {
        statFlow->addWidget(
            new StatTile(tile.name, tile.value, tile.colour, first, tile.key, stats));
        first = false;
    }
    return stats;
}

// The marks (or why they are withheld) and the figures.
QWidget *marksCard(const TypingAttempt &attempt, QWidget *parent)
{
    // A flagged attempt is greyed before its marks are looked at, so a high or low share does not
    // show in the colour.
    const QColor colour =
        attempt.flagged ? Palette::muted : marksColour(attempt.marks, attempt.maxMarks);
    auto *marksBody = new QWidget(parent);
    auto *marksColumn = new QVBoxLayout(marksBody);
    marksColumn->setContentsMargins(0, 0, 0, 0);
    marksColumn->setSpacing(10);
    marksColumn->addLayout(marksLine(attempt, colour, marksBody));
    // Shows what the bands alone would have given beside the marks that count, so the candidate
    // can tell the two apart.
    if (attempt.flagged) {
        auto *withheld = styledText(
            QStringLiteral("The table would have given ") + formatMarks(attempt.tableMarks) +
                QStringLiteral(", but marks are not given for this attempt."),
            TextStyles::body().withColour(Palette::amber), marksBody,
            QStringLiteral("typing-withheld"));
        withheld->setAlignment(Qt::AlignHCenter);
        marksColumn->addWidget(withheld);
    }
    auto *statsRow = new QHBoxLayout;
    statsRow->addStretch();
    statsRow->addWidget(statTiles(attempt, marksBody), 1);
    statsRow->addStretch();
    marksColumn->addLayout(statsRow);
    return card(marksBody, parent);
}

// The notes of the marking, warnings when the attempt is flagged.
QWidget *notes(const TypingAttempt &attempt, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("result-notes"));
    auto *notesColumn = new QVBoxLayout(box);
    notesColumn->setContentsMargins(0, 0, 0, 0);
    notesColumn->setSpacing(6);
    for (const QString &note : attempt.notes) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        // The icon depends on the attempt, not on the single note: in a flagged attempt every note
        // gets the warning sign.
        auto *icon =
            attempt.flagged
                ? new IconGlyph(QStringLiteral("warning_amber_rounded"), Palette::amber, 16, box)
                : new IconGlyph(QStringLiteral("info_outline"), Palette::muted, 16, box);
        icon->setObjectName(QStringLiteral("note-icon"));
        // Stays beside the first line when the note wraps.
        line->addWidget(icon, 0, Qt::AlignTop);
        line->addWidget(styledText(note, TextStyles::body(), box, QStringLiteral("note-text")), 1);
        notesColumn->addLayout(line);
    }
    return box;
}

} // namespace

TypingResultView::TypingResultView(const TypingAttempt &attempt, std::function<void()> onRetake,
                                   std::function<void()> onBack, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("typing-result"));
    const ScrollingColumn page = addScrollingColumn(this, 900, 16, Qt::AlignTop);
    QWidget *content = page.content;
    QVBoxLayout *column = page.column;

    // The arrow in the header and the button at the end need the same callback. Sharing it means
    // that copies of goBack copy a pointer, and the callback lives as long as any of them.
    auto back = std::make_shared<std::function<void()>>(std::move(onBack));
    // An empty onBack is allowed and makes both controls do nothing.
    const GoBack goBack = [back] {
        if (*back)
            (*back)();
    };

    // onRetake is moved away here and must not be used further down.
    column->addLayout(resultHeader(attempt, std::move(onRetake), goBack, content));
    column->addWidget(marksCard(attempt, content));
    // Without this test an empty box would still cost the column one more spacing.
    if (!attempt.notes.isEmpty())
        column->addWidget(notes(attempt, content));
    column->addWidget(bandTable(attempt, content));
    column->addWidget(review(attempt, content));

    auto *backToTests = new AppButton(QStringLiteral("Back to tests"), content);
    backToTests->setObjectName(QStringLiteral("result-back-to-tests"));
    backToTests->setVariant(AppButtonVariant::outline);
    backToTests->setOnPressed(goBack);
    column->addWidget(backToTests, 0, Qt::AlignLeft);
    // Takes the height left under a short page, so the sections are not pulled apart.
    column->addStretch(1);
}

} // namespace zp
