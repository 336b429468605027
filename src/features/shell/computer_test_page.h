#pragma once

#include "core/keyboard_scroll.h"
#include "core/widgets/tap_button.h"
#include "data/practical_records.h"
#include "features/dashboard/package_list.h"
#include "features/shell/shell_state.h"
#include "state/async_value.h"
#include "ui/notice_strip.h"
#include "ui/page_header.h"
#include "ui/upcoming_exams.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QVariantAnimation;
class QVBoxLayout;

namespace zp {

// One part tab: its icon, label and part text; the selected one is marked in blue.
class TabChip final : public TapButton {
    Q_OBJECT
public:
    TabChip(QString part, QString label, QString icon, QWidget *parent = nullptr);
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] QString label() const { return m_label; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_part;
    QString m_label;
    QString m_icon;
    bool m_selected = false;
    double m_mark = 0.0; // 0 plain .. 1 selected, animated
    QVariantAnimation *m_fade;
};

// The practical tab: the package list of the dashboard, its spinner or its load error.
class PracticalTab final : public QWidget {
    Q_OBJECT
public:
    explicit PracticalTab(QWidget *parent = nullptr);

private:
    void showDashboard(const zp::AsyncValue<Dashboard> &dashboard);
    void setBody(QWidget *body);

    QVBoxLayout *m_column;
    QWidget *m_body = nullptr;
    PackagesList *m_list = nullptr;
};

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
