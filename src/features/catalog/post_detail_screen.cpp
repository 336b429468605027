/*
 * Shows one post by following its provider and swapping a single body widget to match the state it
 * reports. The constructor attaches the page to a container and starts the watch, and each value
 * reported then goes through showPost(), which picks a spinner, an error page or the content and
 * hands it to setBody(). The column holds the optional update banner on top and the current body
 * under it, so m_body is the one piece that changes.
 */
#include "features/catalog/post_detail_screen.h"

#include "core/async.h"
#include "data/list_providers.h"
#include "features/catalog/post_content.h"
#include "kit/navigation/navigator.h"
#include "kit/widgets/back_pill.h"
#include "kit/widgets/busy_spinner.h"
#include "kit/widgets/clear_layout.h"
#include "state/container.h"
#include "ui/backend_error.h"
#include "ui/notice_strip.h"
#include "ui/screen_providers.h"

#include <QVBoxLayout>

namespace zp {

PostDetailScreen::PostDetailScreen(QWidget *context, qint64 postId, QWidget *parent)
    : Page(parent), m_postId(postId)
{
    setObjectName(QStringLiteral("post-page"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The page is made before the navigator takes it: it reads the container of the window
    // that asks, and so do the views inside it.
    Container &c = Container::of(context ? context : this);
    // Attached before the banner and the watch below, since showPost() and the views it builds
    // look the container up from this page.
    c.attach(this);
    if (QWidget *banner = updateBannerOf(c, this))
        m_column->addWidget(banner);
    c.watch(catalogPostProvider(postId), this,
            [this](const AsyncValue<CatalogPostDetail> &post) { showPost(post); });
}

void PostDetailScreen::setBody(QWidget *body)
{
    // On the first call m_body is still null; later it is the body being replaced, so it has to be
    // taken out before m_body is overwritten.
    removeFromLayout(m_column, m_body);
    m_body = body;
    m_column->addWidget(body, 1);
    body->show();
}

void PostDetailScreen::showPost(const AsyncValue<CatalogPostDetail> &post)
{
    if (post.isLoading()) {
        // A reload keeps what is shown until the new post is there.
        if (m_body)
            return;
        auto *spinner = new QWidget(this);
        spinner->setObjectName(QStringLiteral("post-loading"));
        auto *layout = new QVBoxLayout(spinner);
        layout->setContentsMargins(0, 48, 0, 48);
        layout->addWidget(new BusySpinner(32, spinner), 0, Qt::AlignHCenter);
        layout->addStretch(1);
        setBody(spinner);
        return;
    }
    // Unlike loading, an error replaces a body that is already shown, content included.
    if (post.hasError()) {
        Container &c = Container::of(this);
        const qint64 id = m_postId;
        auto *page = new QWidget(this);
        page->setObjectName(QStringLiteral("post-error"));
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(32, 16, 32, 16);
        auto *back = new BackPill(
            QStringLiteral("All posts"),
            [page] {
                if (Navigator *nav = Navigator::of(page))
                    nav->pop();
            },
            page);
        back->setObjectName(QStringLiteral("post-back"));
        layout->addWidget(back, 0, Qt::AlignLeft);
        // The retry captures the id by value and invalidates the provider, so the new result comes
        // back through the watch. If that reports loading first, the error page stays up, because
        // m_body is set.
        layout->addWidget(
            new BackendError(
                post.error(), c, [&c, id] { c.invalidate(catalogPostProvider(id)); }, page),
            1);
        setBody(page);
        return;
    }
    setBody(new PostContent(post.value(), this));
}

} // namespace zp
