#include "features/shell/notice_strip.h"
#include "data/list_providers.h"
#include "data/providers.h"

#include "core/theme.h"
#include "core/widgets/app_button.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/painting.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/styled_text.h"
#include "core/widgets/visibility.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// One notice: a tint of its level's colour with an outline in it.
class NoticeBar final : public QWidget {
public:
    NoticeBar(const QColor &colour, QWidget *parent) : QWidget(parent), m_colour(colour) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The tint is as light as a large badge's fill.
        painting::roundedBox(p, rect(), theme::kRadius, withAlpha(m_colour, 0.12),
                             withAlpha(m_colour, 0.7));
    }

private:
    QColor m_colour;
};

} // namespace

NoticeLook noticeLook(NoticeLevel level)
{
    switch (level) {
    case NoticeLevel::info:
        return {Palette::blue, QStringLiteral("info_outline")};
    case NoticeLevel::success:
        return {Palette::green, QStringLiteral("check_circle_outline")};
    case NoticeLevel::reminder:
        return {Palette::yellow, QStringLiteral("notifications_none")};
    case NoticeLevel::warning:
        return {Palette::orange, QStringLiteral("warning_amber_rounded")};
    case NoticeLevel::urgent:
        return {Palette::red, QStringLiteral("error_outline")};
    }
    return {Palette::blue, QStringLiteral("info_outline")};
}

std::optional<QUrl> noticeLinkUrl(const AppNotice &notice)
{
    if (!notice.linkLabel || notice.linkLabel->trimmed().isEmpty() || !notice.linkUrl)
        return std::nullopt;
    const QUrl url(notice.linkUrl->trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    const bool web = (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                     !url.host().isEmpty();
    if (!web)
        return std::nullopt;
    return url;
}

NoticeStrip::NoticeStrip(const QString &screen, QWidget *parent)
    : QWidget(parent), m_screen(screen), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("notices-") + screen);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    rebuild();
}

void NoticeStrip::setNotices(QList<AppNotice> notices)
{
    m_notices = std::move(notices);
    rebuild();
}

void NoticeStrip::setClosed(QSet<qint64> closed)
{
    m_closed = std::move(closed);
    rebuild();
}

void NoticeStrip::setOnClose(std::function<void(qint64)> onClose)
{
    m_onClose = std::move(onClose);
}

void NoticeStrip::setOnOpenLink(std::function<void(const QUrl &)> onOpenLink)
{
    m_onOpenLink = std::move(onOpenLink);
}

void NoticeStrip::rebuild()
{
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // A bar's own close button may be running this: take it out now, delete it later.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    m_bars = 0;
    for (const AppNotice &notice : std::as_const(m_notices)) {
        if (m_closed.contains(notice.id))
            continue;
        const NoticeLook look = noticeLook(notice.level);
        const QString id = QString::number(notice.id);
        auto *bar = new NoticeBar(look.colour, this);
        bar->setObjectName(QStringLiteral("notice-") + id);
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(12, 8, 8, 8);
        row->setSpacing(10);
        row->addWidget(new IconGlyph(look.icon, look.colour, 18, bar), 0, Qt::AlignVCenter);
        auto *text = styledText(notice.message, TextStyles::body(), bar);
        text->setObjectName(QStringLiteral("notice-text-") + id);
        row->addWidget(text, 1, Qt::AlignVCenter);
        if (const auto url = noticeLinkUrl(notice)) {
            auto *link = new AppButton(*notice.linkLabel, bar);
            link->setObjectName(QStringLiteral("notice-link-") + id);
            link->setVariant(AppButtonVariant::outline);
            link->setIconName(QStringLiteral("open_in_new"));
            const QUrl target = *url;
            link->setOnPressed([this, target] {
                if (m_onOpenLink)
                    m_onOpenLink(target);
            });
            row->addWidget(link, 0, Qt::AlignVCenter);
        }
        auto *close = new IconButton(QStringLiteral("close"), bar);
        close->setObjectName(QStringLiteral("notice-close-") + id);
        close->setToolTip(QStringLiteral("Close"));
        const qint64 noticeId = notice.id;
        connect(close, &QAbstractButton::clicked, this, [this, noticeId] {
            if (m_onClose)
                m_onClose(noticeId);
        });
        row->addWidget(close, 0, Qt::AlignVCenter);
        m_column->addWidget(bar);
        ++m_bars;
    }
    showWhen(this, m_bars > 0);
}

NoticeStrip *makeNoticeStrip(const QString &screen, std::optional<qint64> postId, QWidget *parent)
{
    auto *strip = new NoticeStrip(screen, parent);
    zp::state::Container &container = zp::state::Container::of(parent);
    const NoticeQuery query{postId, screen};
    // Nothing shows while loading or after a failure; the page itself stays usable.
    container.watch(noticesProvider(query), strip,
                    [strip](const zp::state::AsyncValue<QList<AppNotice>> &notices) {
                        strip->setNotices(notices.hasValue() ? notices.value()
                                                             : QList<AppNotice>{});
                    });
    container.watch(closedNoticesProvider, strip,
                    [strip](const QSet<qint64> &closed) { strip->setClosed(closed); });
    strip->setOnClose(
        [&container](qint64 id) { container.read(closedNoticesProvider.notifier()).close(id); });
    strip->setOnOpenLink([&container](const QUrl &url) {
        try {
            container.read(urlOpenerProvider)(url);
        } catch (const std::exception &) {
            // The link simply does not open; the notice stays.
        }
    });
    return strip;
}
