#pragma once

#include "data/practical_records.h"

#include <QList>
#include <QWidget>

#include <optional>

class QBoxLayout;

namespace zp {

// The pill of one upcoming exam: accented in its nearness colour unless that is `muted`.
class ExamPill : public QWidget {
    Q_OBJECT
public:
    explicit ExamPill(const UpcomingExam &exam, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QColor colour() const { return m_colour; }
    [[nodiscard]] bool isAccented() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_colour;
};

// The title block of the computer-test, interview and discussion pages, with the post line and
// the next exam's pill beside it (at 640 px or more) or under it.
class PageHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 640;

    PageHeader(const QString &title, std::optional<PostPackage> post, QList<UpcomingExam> upcoming,
               QWidget *parent = nullptr);

    [[nodiscard]] bool isWide() const { return m_wide; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QBoxLayout *m_layout;
    bool m_wide = false;
};

} // namespace zp
