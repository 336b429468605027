#pragma once

#include "data/practical_records.h"
#include "features/shell/shell_state.h"
#include "ui/notice_strip.h"
#include "ui/page_header.h"
#include "ui/upcoming_exams.h"

#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace zp {

class TabChip;

// The page of the shell's computer section: notices, header, the next computer exams, the three
// part tabs bound to the shell's stored tab, and the body of that tab. Works without a dashboard.
class ComputerTestPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 1000;

    explicit ComputerTestPage(QWidget *parent = nullptr);
    [[nodiscard]] ComputerTab shownTab() const { return m_tab; }

private:
    void showTab(ComputerTab tab);
    void showDashboard(const Dashboard *dashboard);
    void select(ComputerTab tab);

    QVBoxLayout *m_column;
    QWidget *m_noticeSlot;
    QWidget *m_headerSlot;
    NoticeStrip *m_notices = nullptr;
    std::optional<std::optional<qint64>> m_noticePost;
    PageHeader *m_header = nullptr;
    UpcomingExams *m_exams;
    TabChip *m_chips[3] = {};
    QWidget *m_body = nullptr;
    ComputerTab m_tab = ComputerTab::practical;
    bool m_tabShown = false;
};

} // namespace zp
