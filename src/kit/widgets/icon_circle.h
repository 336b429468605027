#pragma once

#include <QColor>
#include <QWidget>

namespace zp {

// A disc of `diameter` px tinted with `colour` (at 16 % unless told otherwise), holding an icon
// at half the diameter, or a short text (a step number) in the label style.
class IconCircle final : public QWidget {
    Q_OBJECT
public:
    IconCircle(const QString &iconName, const QColor &colour, int diameter,
               QWidget *parent = nullptr);
    [[nodiscard]] static IconCircle *withText(const QString &text, const QColor &colour,
                                              int diameter, QWidget *parent = nullptr);

    [[nodiscard]] QString iconName() const { return m_iconName; }
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QColor colour() const { return m_colour; }
    [[nodiscard]] double fillOpacity() const { return m_fill; }
    void setFillOpacity(double opacity);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_iconName;
    QString m_text;
    QColor m_colour;
    double m_fill = 0.16;
};

} // namespace zp
