/*
 * Builds the help dialog: a card for each service kind, with three steps and, when its video link
 * is usable, a button to open it. Cards are not updated in place: new videos or a switch between
 * one and two columns makes rebuildCards delete them and build afresh from m_videos and
 * m_twoColumns. The constructor builds a first set, the first show subscribes to the videos, and
 * resizes of the scroll area pick the column count. HowItWorksButton starts showHowItWorks, which
 * hands a new dialog to the host found from its context widget.
 */
#include "ui/how_it_works.h"

#include "core/async.h"
#include "core/service_kind.h"
#include "data/providers.h"
#include "kit/navigation/dialog_host.h"
#include "kit/navigation/open_link.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/dialog_panel.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/selectable_text.h"
#include "kit/widgets/styled_text.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zp {

Q_LOGGING_CATEGORY(lcHelp, "zp.help")

std::optional<QUrl> helpVideoUrl(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    // Strict mode makes a malformed text invalid, where the default mode would try to repair it.
    const QUrl url(*text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The link is handed to an opener outside the dialog, so other schemes, such as file or
    // mailto, and links without a host count as no video.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return std::nullopt;
    return url;
}

namespace {

// One step: its number in a circle, a line down to the next step unless it is the last, and
// its text.
class StepRow final : public QWidget {
public:
    static constexpr int kCircle = 22;
    static constexpr int kGap = 8;

    StepRow(int number, const QString &text, const QColor &colour, bool lineDown, QWidget *parent)
        : QWidget(parent), m_number(QString::number(number)), m_colour(colour), m_lineDown(lineDown)
    {
        auto *row = new QHBoxLayout(this);
        // The text starts 32 from the left, clear of the circle. The gap to the next step lies
        // inside this row, as a bottom margin, because a widget cannot paint its line outside its
        // own area.
        row->setContentsMargins(kCircle + 10, 2, 0, lineDown ? kGap : 0);
        row->addWidget(styledText(text, TextStyles::body(), this), 1);
        // Keeps the circle whole beside a short text: at least 30 high with a line, 22 without.
        setMinimumHeight(kCircle + (lineDown ? kGap : 0));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(0, 0, kCircle, kCircle);
        if (m_lineDown) {
            p.setPen(QPen(withAlpha(m_colour, 0.45), 2));
            // Running to the row's full height lets the line grow with a text that wraps. The next
            // row paints its circle from its own top edge, where this line ends.
            p.drawLine(QPointF(circle.center().x(), circle.bottom() + 2),
                       QPointF(circle.center().x(), height()));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(m_colour, 0.25));
        p.drawEllipse(circle);
        const TextStyle style = TextStyles::smallText().withWeight(QFont::DemiBold);
        p.setFont(style.font());
        p.setPen(style.colour);
        p.drawText(circle, Qt::AlignCenter, m_number);
    }

private:
    QString m_number;
    QColor m_colour;
    bool m_lineDown;
};

// A card in the service's colour.
class ServiceCard final : public QWidget {
public:
    ServiceCard(ServiceKind kind, const std::optional<QString> &video, bool inRow, QWidget *parent)
        : QWidget(parent), m_colour(serviceColor(kind))
    {
        const ServiceKindInfo &info = serviceInfo(kind);
        const QString name = serviceKindName(kind);
        setObjectName(QStringLiteral("help-") + name);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(8);
        auto *head = new QHBoxLayout;
        head->setSpacing(10);
        head->addWidget(new IconGlyph(info.icon, m_colour, 24, this), 0, Qt::AlignTop);
        auto *titles = new QVBoxLayout;
        titles->setSpacing(2);
        titles->addWidget(styledText(info.title, TextStyles::label(), this));
        titles->addWidget(styledText(info.description, TextStyles::mutedBody(), this));
        head->addLayout(titles, 1);
        column->addLayout(head);
        // The steps touch, so each one's line runs on to the next one's circle.
        auto *steps = new QVBoxLayout;
        steps->setSpacing(0);
        for (int i = 0; i < 3; ++i) {
            // Steps 1 and 2 draw a line down and step 3 does not. info.steps must hold at least
            // three texts.
            auto *step = new StepRow(i + 1, info.steps[size_t(i)], m_colour, i < 2, this);
            step->setObjectName(QStringLiteral("help-step-") + name + QLatin1Char('-') +
                                QString::number(i + 1));
            steps->addWidget(step);
        }
        column->addLayout(steps);
        // Cards side by side share the height of the taller one; the stretch takes up the spare
        // height above the video part, so that part sits at the bottom of the card.
        if (inRow)
            column->addStretch(1);
        const std::optional<QUrl> url = helpVideoUrl(video);
        if (!url) {
            auto *soon = styledText(QStringLiteral("Video coming soon"),
                                    TextStyles::smallText().withColour(Palette::muted), this);
            soon->setObjectName(QStringLiteral("help-soon-") + name);
            soon->setWordWrap(false);
            column->addWidget(soon, 0, Qt::AlignLeft);
            return;
        }
        auto *watch = new AppButton(QStringLiteral("Watch the video"), this);
        watch->setObjectName(QStringLiteral("help-video-") + name);
        watch->setVariant(AppButtonVariant::outline);
        watch->setIconName(QStringLiteral("play_circle_outline"));
        // Copied for the press handler, which runs long after the local url is gone.
        const QUrl target = *url;
        watch->setOnPressed([this, target] {
            // The container is looked up at the press, not in the constructor, where the dialog
            // may not have a parent to search through yet.
            openLink(this, Container::of(this).read(urlOpenerProvider), target);
        });
        column->addWidget(watch, 0, Qt::AlignLeft);
        // video holds a value here, since helpVideoUrl returns nothing for an absent text. The
        // label shows the text as it was given, not the parsed form.
        QLabel *link =
            selectableText(*video, TextStyles::smallText().withColour(Palette::muted), this);
        link->setObjectName(QStringLiteral("help-link-") + name);
        column->addWidget(link);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        painting::roundedBox(p, rect(), theme::kRadius * 2, withAlpha(m_colour, 0.06),
                             withAlpha(m_colour, 0.45));
    }

private:
    QColor m_colour;
};

} // namespace

HowItWorksDialog::HowItWorksDialog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("how-it-works-dialog"));
    setMaximumSize(840, 760);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new DialogPanel(840, 760, this);
    outer->addWidget(panel);

    auto *titleRow = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(styledText(QStringLiteral("How it works"), TextStyles::title(), panel));
    titles->addWidget(styledText(QStringLiteral("Four ways to practise. Each one takes three steps "
                                                "to start."),
                                 TextStyles::mutedBody(), panel));
    titleRow->addLayout(titles, 1);
    auto *x = new IconButton(QStringLiteral("close"), panel);
    x->setObjectName(QStringLiteral("how-it-works-x"));
    x->setToolTip(QStringLiteral("Close"));
    connect(x, &IconButton::clicked, this, [this] { DialogHost::close(this); });
    titleRow->addWidget(x, 0, Qt::AlignTop);
    panel->header()->addLayout(titleRow);

    // The scroll area's own width: it does not change when its scroll bar comes and goes.
    m_body = panel->scrollArea();
    // Resizes of the scroll area arrive in eventFilter, which sets the number of columns.
    m_body->installEventFilter(this);
    m_cards = new QWidget(panel->bodyWidget());
    panel->body()->addWidget(m_cards);

    panel->footer()->addWidget(
        styledText(QStringLiteral("A video opens in your browser. Come back here any time from the "
                                  "button on your dashboard."),
                   TextStyles::smallText().withColour(Palette::muted), panel),
        1);
    auto *close = new AppButton(QStringLiteral("Close"), panel);
    close->setObjectName(QStringLiteral("how-it-works-close"));
    close->setOnPressed([this] { DialogHost::close(this); });
    panel->footer()->addWidget(close, 0, Qt::AlignBottom);
    // Needs m_cards, so it comes last. The steps can be read at once, before any answer about
    // videos arrives.
    rebuildCards();
}

void HowItWorksDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A dialog can be hidden and shown again; without the flag each show would add another
    // subscription.
    if (m_watching)
        return;
    m_watching = true;
    // Looked up here because showHowItWorks creates the dialog without a parent, so a search in
    // the constructor could not climb to a container set on a window.
    Container &c = Container::of(this);
    // A dialog closed a moment ago may still hold the last answer: every opening asks anew.
    if (c.isAlive(helpVideosProvider))
        c.invalidate(helpVideosProvider);
    c.watch(helpVideosProvider, this, [this](const auto &value) {
        // Only a fresh answer counts: while loading or after a failure every card waits.
        const bool fresh = value.hasValue() && !value.isLoading() && !value.hasError();
        HelpVideos videos = fresh ? value.value() : HelpVideos{};
        // Loading and failure both give an empty list, so passing from one to the other rebuilds
        // nothing, and an unchanged answer leaves the cards as they are.
        if (videos.videos == m_videos.videos)
            return;
        m_videos = std::move(videos);
        rebuildCards();
    });
}

bool HowItWorksDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The widget already has its new size when this event comes. The event is watched, not
    // consumed: the base class result lets the scroll area handle it as well.
    if (watched == m_body && event->type() == QEvent::Resize)
        arrange(m_body->width() >= kTwoColumnsFrom);
    return QWidget::eventFilter(watched, event);
}

void HowItWorksDialog::arrange(bool twoColumns)
{
    // Resizes come in a stream while a window is dragged; the cards are rebuilt just when the
    // width crosses the threshold.
    if (twoColumns == m_twoColumns)
        return;
    m_twoColumns = twoColumns;
    rebuildCards();
}

void HowItWorksDialog::rebuildCards()
{
    // Direct children are the cards themselves, and each deletes its own contents. A recursive
    // search would also list those contents and delete them twice.
    qDeleteAll(m_cards->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    // A widget takes a new layout only once its old one is gone. On the first run there is none,
    // and deleting null does nothing.
    delete m_cards->layout();
    auto *grid = new QGridLayout(m_cards);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    int index = 0;
    for (ServiceKind kind : kServiceKinds) {
        auto *card =
            new ServiceCard(kind, m_videos.find(serviceKindName(kind)), m_twoColumns, m_cards);
        // Cards fill row by row: index 3 goes to row 1, column 1.
        if (m_twoColumns)
            grid->addWidget(card, index / 2, index % 2);
        else
            grid->addWidget(card, index, 0);
        ++index;
    }
    if (m_twoColumns) {
        // Equal stretch asks for columns of equal width whatever their texts. In one column none
        // is set, and the fresh grid carries nothing over.
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
    }
}

[[nodiscard]] QCoro::Task<void> showHowItWorks(QWidget *context)
{
    DialogHost *host = DialogHost::of(context);
    // Without a dialog host around the context widget the task ends with nothing shown.
    if (!host)
        co_return;
    auto *dialog = new HowItWorksDialog;
    (void)co_await host->showDialog(dialog, true);
}

HowItWorksButton::HowItWorksButton(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *button = new AppButton(QStringLiteral("How it works"), this);
    button->setObjectName(QStringLiteral("how-it-works"));
    button->setVariant(AppButtonVariant::outline);
    button->setIconName(QStringLiteral("help_outline"));
    // The press handler is a plain function and cannot await the task, so it is started detached.
    button->setOnPressed(
        [this] { startDetached(showHowItWorks(this), lcHelp(), "showing how it works"); });
    layout->addWidget(button);
}

} // namespace zp
