#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;

namespace zp {

enum class AttemptView { notAttempted, attempted };

// Splits a list of tests into "Not attempted" and "Attempted", with counts and, on a bar of at
// least 720 px, a summary. The tab shown is chosen once, when the control is made.
class AttemptTabs : public QWidget {
    Q_OBJECT
public:
    // Returns the list view of a tab; called whenever the body is built and the shown tab has
    // at least one test. The control takes ownership of what it returns.
    using Builder = std::function<QWidget *(AttemptTabs &tabs, AttemptView view)>;

    static constexpr int kSummaryMinWidth = 720;

    AttemptTabs(int notAttemptedCount, int attemptedCount, Builder builder,
                QWidget *parent = nullptr);

    // New counts rebuild the body but keep the tab shown.
    void setCounts(int notAttemptedCount, int attemptedCount);
    [[nodiscard]] AttemptView view() const { return m_view; }
    // As a tap on a tab: shows it and rebuilds, also when it is shown already.
    void showView(AttemptView view);
    [[nodiscard]] QWidget *body() const { return m_body; }
    [[nodiscard]] bool isSummaryShown() const;

    [[nodiscard]] static QString summaryTotalText(int total);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void updateSummary();

    int m_notAttempted;
    int m_attempted;
    Builder m_builder;
    AttemptView m_view;
    QVBoxLayout *m_column;
    QHBoxLayout *m_bar;
    class AttemptTab *m_notAttemptedTab;
    class AttemptTab *m_attemptedTab;
    class AttemptSummary *m_summary;
    QWidget *m_body = nullptr;
};

} // namespace zp
