#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace zp {

// A ring filled to a share, with a centre text and an optional line under it.
class ScoreRing final : public QWidget {
    Q_OBJECT
public:
    ScoreRing(int diameter, QWidget *parent = nullptr);
    void setValue(double share);
    void setColour(const QColor &colour);
    void setTexts(const QString &centre, const QString &under = {});
    [[nodiscard]] double value() const { return m_value; }
    [[nodiscard]] QString centreText() const { return m_centre; }
    [[nodiscard]] QColor colour() const { return m_colour; }
    [[nodiscard]] QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_diameter;
    double m_value = 0.0;
    QColor m_colour;
    QString m_centre;
    QString m_under;
};

} // namespace zp
