#pragma once

#include "kit/theme.h"

#include <QColor>
#include <QString>
#include <QWidget>

namespace zp {

// One line of text that scales its font down to fit its width instead of wrapping or cutting.
class FitText final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    FitText(const TextStyle &style, QWidget *parent = nullptr);
    void setText(const QString &text);
    void setColour(const QColor &colour);
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QColor colour() const { return m_colour; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextStyle m_style;
    QString m_text;
    QColor m_colour;
};

} // namespace zp
