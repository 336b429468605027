#pragma once

#include "data/typing_records.h"
#include "state/async_value.h"
#include "state/container.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace zp {

class AttemptTabs;
enum class AttemptView;

// "No English typing tests have been added to this post yet."
[[nodiscard]] QString typingEmptyText(TypingLanguage language);
// "Best 2.00 / 2.5 marks · — correct words/min · 1 attempt".
[[nodiscard]] QString typingBestLine(const TypingSetSummary &set);

// The typing sets of one language for the candidate's posts (only the active post's when one
// is chosen), split into not attempted and attempted; where a typing test starts. Mount one per
// language: `new TypingTab(parentInTheWindow, TypingLanguage::english)`; it reads the container
// of `context`'s window.
class TypingTab final : public QWidget {
    Q_OBJECT
public:
    TypingTab(QWidget *context, TypingLanguage language, QWidget *parent = nullptr);

private:
    void rebuild();
    [[nodiscard]] QWidget *buildData(const QList<TypingPostGroup> &groups);
    // The posts' cards of one tab: the attempted sets or the others.
    [[nodiscard]] QWidget *buildList(const QList<TypingPostGroup> &groups, bool attempted,
                                     QWidget *parent);
    [[nodiscard]] QWidget *buildPostCard(qint64 postId, const QList<TypingSetSummary> &sets,
                                         QWidget *parent);
    [[nodiscard]] QWidget *buildSetRow(const TypingSetSummary &set, qint64 postId, QWidget *parent);
    [[nodiscard]] QCoro::Task<void> start(qint64 setId, qint64 postId);
    [[nodiscard]] QCoro::Task<void> unlock(qint64 postId);
    [[nodiscard]] QCoro::Task<void> openHistory(TypingSetSummary set);
    [[nodiscard]] bool stillShown() const;
    // Both languages' sets (and the dashboard) fetched again after the current event.
    void refreshLater(bool dashboardToo);

    // The container of the window; it outlives the tab.
    zp::Container &m_container;
    TypingLanguage m_language;
    QVBoxLayout *m_column = nullptr;
    std::optional<qint64> m_activePostId;
    // The switcher of this tab; the tab it shows is kept when the sets come again.
    QPointer<AttemptTabs> m_tabs;
    std::optional<AttemptView> m_keptView;
};

} // namespace zp
