#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace zp {

// The view a live session ends on: a column that scrolls, headed by the title and "Done",
// which by default pops the page that holds the view. The subclass fills list().
class LiveSummaryView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 860;

    void setOnDone(std::function<void()> action);

protected:
    LiveSummaryView(const QString &key, const QString &title, QWidget *parent);

    [[nodiscard]] QWidget *content() const { return m_content; }
    [[nodiscard]] QVBoxLayout *list() const { return m_list; }

private:
    void done();

    QWidget *m_content = nullptr;
    QVBoxLayout *m_list = nullptr;
    std::function<void()> m_onDone;
};

// The refund's line under a summary's reason for having no marks.
void addRefundRow(QVBoxLayout *column, const QString &text, QWidget *parent);

} // namespace zp
