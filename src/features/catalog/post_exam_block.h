#pragma once

#include "data/catalog_records.h"

#include <QWidget>

class QBoxLayout;

namespace zp {

class ExamCountdownCard;
class PostInfoPanel;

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
