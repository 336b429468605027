/*
 * Declares a strip that its owner drives through setValue; value gives back the share after it was
 * brought into 0 to 1, not the number passed in.
 */
#pragma once

#include <QColor>
#include <QWidget>

namespace zp {

// The share of time used, 3 px high.
class TypingProgressBar final : public QWidget {
    Q_OBJECT
public:
    explicit TypingProgressBar(QWidget *parent = nullptr);
    void setValue(double share, const QColor &colour);
    [[nodiscard]] double value() const { return m_value; }
    [[nodiscard]] QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_value = 0;
    QColor m_colour;
};

} // namespace zp
