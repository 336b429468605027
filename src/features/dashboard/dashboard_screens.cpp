#include "features/dashboard/dashboard_screens.h"

#include "core/navigation/navigator.h"
#include "core/theme.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/plain_label.h"
#include "features/catalog/post_detail_screen.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zp {

PostPageFactory postDetailPageFactory(zp::Ref &)
{
    return [](QWidget *context, qint64 postId) { return new PostDetailScreen(context, postId); };
}

LobbyPlaceholder::LobbyPlaceholder(LobbyRoom room, std::optional<qint64> postId, QWidget *parent)
    : Page(parent), m_room(room), m_postId(postId)
{
    setObjectName(QStringLiteral("lobby-page"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 28, 32, 28);
    auto *row = new QHBoxLayout;
    auto *back = new IconButton(QStringLiteral("arrow_back"), this);
    back->setObjectName(QStringLiteral("lobby-back"));
    back->setToolTip(QStringLiteral("Back"));
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            nav->pop();
    });
    row->addWidget(back);
    auto *title = new PlainLabel(room == LobbyRoom::discussion ? QStringLiteral("Group discussion")
                                                               : QStringLiteral("Mock interview"),
                                 this);
    title->setObjectName(QStringLiteral("lobby-title"));
    title->setTextStyle(TextStyles::pageTitle());
    row->addWidget(title, 1);
    column->addLayout(row);
    column->addStretch(1);
}

} // namespace zp
