/*
 * Turns a list of notices into a column of coloured bars and keeps the two in step. The strip
 * stores two inputs that arrive independently, the notices and the closed ids, and both setters
 * end in refresh(), which works out from the stored pair which bars to make, update, move or take
 * out. A bar holds no notice of its own: it gets its content from setNotice() and reports clicks
 * through the strip's callbacks. A click on close removes nothing by itself; the bar goes when its
 * id comes back through setClosed(). makeNoticeStrip() closes that loop by connecting the strip to
 * the providers.
 */
#include "ui/notice_strip.h"
#include "data/list_providers.h"
#include "data/providers.h"
#include "kit/widgets/clear_layout.h"

#include "kit/navigation/open_link.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/tab_order.h"
#include "kit/widgets/visibility.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace zp {

NoticeLook noticeLook(NoticeLevel level)
{
    // There is no default case, so a compiler that checks enum switches can point out a level
    // added later without a look.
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
    // Reached only by a value outside the listed levels, which then looks like info.
    return {Palette::blue, QStringLiteral("info_outline")};
}

std::optional<QUrl> noticeLinkUrl(const AppNotice &notice)
{
    // A label of spaces counts as no label, since the button would show nothing to press.
    if (!notice.linkLabel || notice.linkLabel->trimmed().isEmpty() || !notice.linkUrl)
        return std::nullopt;
    // Strict mode refuses malformed text instead of repairing it: a space inside the address makes
    // the URL invalid, while spaces around it are trimmed first.
    const QUrl url(notice.linkUrl->trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // Only http and https with a host pass; a mailto or file address gives none, and so does a web
    // scheme with an empty host.
    const bool web = (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                     !url.host().isEmpty();
    if (!web)
        return std::nullopt;
    return url;
}

// One notice: a tint of its level's colour with an outline in it.
class NoticeStrip::Bar final : public QWidget {
public:
    // Builds the parts once, without content: icon name, colour, text and link stay blank until
    // setNotice(), which refresh() calls right after making a bar. The id goes into the object
    // names and the close handler, so a bar must stay with the id it was made for.
    Bar(qint64 id, NoticeStrip *strip) : QWidget(strip), m_strip(strip)
    {
        const QString key = QString::number(id);
        setObjectName(QStringLiteral("notice-") + key);
        m_row = new QHBoxLayout(this);
        m_row->setContentsMargins(12, 8, 8, 8);
        m_row->setSpacing(10);
        m_icon = new IconGlyph(QString(), Palette::blue, 18, this);
        m_row->addWidget(m_icon, 0, Qt::AlignVCenter);
        m_text = new PlainLabel(this);
        m_text->setTextStyle(TextStyles::body());
        m_text->setObjectName(QStringLiteral("notice-text-") + key);
        // The text has the only stretch, so it takes the spare width and pushes the buttons to the
        // right edge.
        m_row->addWidget(m_text, 1, Qt::AlignVCenter);
        // Made before the close button, hidden until a notice has a link: Tab goes left to
        // right, the link and then the close button.
        m_link = new AppButton(QString(), this);
        m_link->setObjectName(QStringLiteral("notice-link-") + key);
        m_link->setVariant(AppButtonVariant::outline);
        m_link->setIconName(QStringLiteral("open_in_new"));
        // Reads m_url at the moment of the press, so a notice that comes again with another
        // address needs no new handler.
        m_link->setOnPressed([this] {
            if (m_url && m_strip->m_onOpenLink)
                m_strip->m_onOpenLink(*m_url);
        });
        m_link->hide();
        m_row->addWidget(m_link, 0, Qt::AlignVCenter);
        auto *close = new IconButton(QStringLiteral("close"), this);
        close->setObjectName(QStringLiteral("notice-close-") + key);
        close->setToolTip(QStringLiteral("Close"));
        // Captures the strip and the id, not the bar, because the callback can lead to refresh()
        // taking this bar out while the click is still being handled.
        connect(close, &QAbstractButton::clicked, strip, [strip, id] {
            if (strip->m_onClose)
                strip->m_onClose(id);
        });
        m_row->addWidget(close, 0, Qt::AlignVCenter);
    }

    // Runs again for the same bar whenever refresh() does, so it must set or reset every part that
    // can differ between two versions of a notice.
    void setNotice(const AppNotice &notice)
    {
        const NoticeLook look = noticeLook(notice.level);
        // m_colour starts as an invalid colour, so the first notice differs from it and asks for a
        // repaint; later calls do so only when the level's colour changes.
        if (look.colour != m_colour) {
            m_colour = look.colour;
            update();
        }
        m_icon->setName(look.icon);
        m_icon->setColour(look.colour);
        m_text->setText(notice.message);
        m_url = noticeLinkUrl(notice);
        // A URL is present only when noticeLinkUrl() found a label too, so the optional label can
        // be dereferenced here. Without a URL the old label stays in the hidden button.
        if (m_url)
            m_link->setLabel(*notice.linkLabel);
        m_link->setVisible(m_url.has_value());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The tint is as light as a large badge's fill.
        painting::roundedBox(p, rect(), theme::kRadius, withAlpha(m_colour, 0.12),
                             withAlpha(m_colour, 0.7));
    }

private:
    NoticeStrip *m_strip;
    QHBoxLayout *m_row;
    IconGlyph *m_icon;
    PlainLabel *m_text;
    AppButton *m_link;
    std::optional<QUrl> m_url;
    QColor m_colour;
};

NoticeStrip::NoticeStrip(const QString &screen, QWidget *parent)
    : QWidget(parent), m_screen(screen), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("notices-") + screen);
    // The pages stack their parts without gaps; the bars keep the header below off them.
    m_column->setContentsMargins(0, 0, 0, 16);
    m_column->setSpacing(8);
    // With no notices yet this hides the strip, so its bottom margin takes no room before the
    // first ones arrive.
    refresh();
}

void NoticeStrip::setNotices(QList<AppNotice> notices)
{
    m_notices = std::move(notices);
    refresh();
}

void NoticeStrip::setClosed(QSet<qint64> closed)
{
    m_closed = std::move(closed);
    refresh();
}

void NoticeStrip::setOnClose(std::function<void(qint64)> onClose)
{
    m_onClose = std::move(onClose);
}

void NoticeStrip::setOnOpenLink(std::function<void(const QUrl &)> onOpenLink)
{
    m_onOpenLink = std::move(onOpenLink);
}

void NoticeStrip::refresh()
{
    QList<Bar *> shown;
    QSet<qint64> ids;
    // as_const keeps the loop from detaching the shared list, which would copy it.
    for (const AppNotice &notice : std::as_const(m_notices)) {
        // Of two notices with the same id the first wins. A closed id never enters ids, and that
        // is what makes the loop below take its bar out.
        if (m_closed.contains(notice.id) || ids.contains(notice.id))
            continue;
        ids.insert(notice.id);
        // A reference into the hash: a new id inserts a null pointer here, and the assignment
        // below fills that same entry.
        Bar *&bar = m_bars[notice.id];
        if (!bar)
            bar = new Bar(notice.id, this);
        bar->setNotice(notice);
        shown.append(bar);
    }
    // erase() returns the next iterator, so only the branch that keeps a bar steps forward.
    for (auto it = m_bars.begin(); it != m_bars.end();) {
        if (ids.contains(it.key())) {
            ++it;
            continue;
        }
        // Its own close button may be running this: out of the strip now, deleted later.
        Bar *gone = it.value();
        removeFromLayout(m_column, gone);
        it.value()->setParent(nullptr);
        it = m_bars.erase(it);
    }
    // The server's order; a bar that only moves keeps its focus and hover.
    for (int i = 0; i < shown.size(); ++i) {
        // Positions are compared after the old bars have left. With A, B in the column and N, A, B
        // wanted, N is inserted at 0, which shifts A to 1 and B to 2, so neither of them is
        // touched.
        if (m_column->indexOf(shown[i]) != i) {
            m_column->removeWidget(shown[i]);
            m_column->insertWidget(i, shown[i]);
        }
        // A child added to a parent that is already visible stays hidden until it is shown.
        shown[i]->show();
    }
    // Bars come after the page around them was made: Tab reaches them where they stand, first.
    QWidget *anchor = tabStopBefore(this);
    for (Bar *bar : std::as_const(shown)) {
        tabAfter(anchor, bar);
        // A bar without a tab stop leaves the anchor where it was, so the next bar still follows
        // the last reachable widget.
        if (QWidget *last = lastTabStopOf(bar))
            anchor = last;
    }
    showWhen(this, !shown.isEmpty());
}

NoticeStrip *makeNoticeStrip(const QString &screen, std::optional<qint64> postId, QWidget *parent)
{
    auto *strip = new NoticeStrip(screen, parent);
    // The close and link callbacks below keep this reference, so the container must outlive the
    // strip.
    Container &container = Container::of(parent);
    const NoticeQuery query{postId, screen};
    // Nothing shows while loading or after a failure; the page itself stays usable.
    container.watch(
        noticesProvider(query), strip, [strip](const AsyncValue<QList<AppNotice>> &notices) {
            strip->setNotices(notices.hasValue() ? notices.value() : QList<AppNotice>{});
        });
    // The two watches may report in either order: each setter stores its part and refresh()
    // combines it with what the other has stored so far.
    container.watch(closedNoticesProvider, strip,
                    [strip](const QSet<qint64> &closed) { strip->setClosed(closed); });
    strip->setOnClose(
        [&container](qint64 id) { container.read(closedNoticesProvider.notifier()).close(id); });
    strip->setOnOpenLink([&container, strip](const QUrl &url) {
        openLink(strip, container.read(urlOpenerProvider), url);
    });
    return strip;
}

} // namespace zp
