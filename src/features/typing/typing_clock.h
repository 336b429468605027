#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace zp {

// The time left, with every digit in a cell as wide as the widest digit (tabular figures, which
// the font gives only through a feature Qt 6.4 cannot ask for), so the clock keeps its width and
// its digits their places as the seconds pass.
class TypingClock final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit TypingClock(QWidget *parent = nullptr);
    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return m_text; }
    void setColor(const QColor &colour);
    [[nodiscard]] QColor color() const { return m_colour; }
    // Where character i starts, from the left edge.
    [[nodiscard]] qreal charLeft(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] qreal cellOf(QChar c) const;

    QString m_text;
    QColor m_colour;
};

} // namespace zp
