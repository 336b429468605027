#pragma once

#include "data/practical_records.h"

#include <QList>
#include <QWidget>

namespace zp {

class ExamPill;

// The post's name over its facts, and on the right the first exam's pill (from 900 wide), "How
// it works" and Refresh.
class DashboardHeader final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPillFrom = 900;

    DashboardHeader(const PostPackage &post, QList<UpcomingExam> upcoming,
                    QWidget *parent = nullptr);
    [[nodiscard]] bool showsPill() const;
    // Shows the pill when `width` has room for it; the dashboard tells it before the header is
    // laid out.
    void arrange(int width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ExamPill *m_pill = nullptr;
};

} // namespace zp
