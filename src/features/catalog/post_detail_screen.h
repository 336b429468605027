#pragma once

#include "core/navigation/page.h"
#include "data/shop_models.h"
#include "state/async_value.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QGridLayout;
class QPropertyAnimation;
class QVBoxLayout;

namespace zp {

class ExamCountdownCard;
class KeyboardScrollArea;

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

// The information panel of the exam block: the facts in one or two columns, the description,
// the job (held posts) and the buttons of the notice and syllabus links.
class PostInfoPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTwoColumnsFrom = 560;

    PostInfoPanel(const CatalogPostDetail &post, bool holding, QWidget *parent = nullptr);
    // Two facts per row when wide; the same facts are moved, not made again.
    void setWide(bool wide);
    [[nodiscard]] bool isWide() const { return m_wide; }

private:
    void arrange();

    QGridLayout *m_facts;
    QList<QWidget *> m_factWidgets;
    bool m_wide = false;
    bool m_arranged = false;
};

// The countdown and the information panel: side by side (4 : 7) from kSideFrom wide when the
// post has rounds, else one above the other.
class PostExamBlock final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideFrom = 920;
    static constexpr int kGap = 16;

    PostExamBlock(const CatalogPostDetail &post, bool holding, QWidget *parent = nullptr);
    [[nodiscard]] bool isSideBySide() const { return m_side; }
    [[nodiscard]] ExamCountdownCard *countdown() const { return m_countdown; }
    [[nodiscard]] PostInfoPanel *info() const { return m_info; }
    // The information panel's inner width for a block `width` wide.
    [[nodiscard]] int infoInnerWidth(int width) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int width);

    QBoxLayout *m_layout;
    ExamCountdownCard *m_countdown = nullptr;
    PostInfoPanel *m_info;
    bool m_hasRounds = false;
    bool m_side = false;
    int m_width = -1;
};

} // namespace zp
