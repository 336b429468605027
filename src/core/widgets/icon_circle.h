#pragma once

#include <QColor>
#include <QWidget>

namespace zp {

// A disc of `diameter` px tinted with `colour` at 16 %, holding an icon at half the diameter, or
// a short text (a step number) in the label style.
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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_iconName;
    QString m_text;
    QColor m_colour;
};

} // namespace zp
