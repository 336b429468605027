#pragma once

#include "data/catalog_records.h"
#include "kit/navigation/page.h"
#include "state/async_value.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace zp {

// The page of one post: what the exam is, when its rounds are, the practice modes, and either
// what the candidate holds of it or the plans on sale. Follows catalogPostProvider(postId); a
// reload keeps the page until the new post is there.
class PostDetailScreen final : public Page {
    Q_OBJECT
public:
    // `context` is a widget of the window whose container the page reads.
    PostDetailScreen(QWidget *context, qint64 postId, QWidget *parent = nullptr);
    [[nodiscard]] qint64 postId() const { return m_postId; }

private:
    void showPost(const AsyncValue<CatalogPostDetail> &post);
    void setBody(QWidget *body);

    qint64 m_postId;
    QVBoxLayout *m_column;
    QWidget *m_body = nullptr;
    bool m_hasContent = false;
};

} // namespace zp
