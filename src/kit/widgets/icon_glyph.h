/*
 * Declares a widget for a single icon whose name and colour can be changed, but not its size.
 */
#pragma once

#include <QColor>
#include <QWidget>

namespace zp {

// One icon of the icon font as a fixed-size widget.
class IconGlyph : public QWidget {
    Q_OBJECT
public:
    explicit IconGlyph(const QString &name, const QColor &colour, int size,
                       QWidget *parent = nullptr);

    void setName(const QString &name);
    void setColour(const QColor &colour);
    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] QColor colour() const { return m_colour; }

    [[nodiscard]] QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QColor m_colour;
    // Side of the square in px, used for the size hint and for the icon drawn in it.
    int m_size;
};

} // namespace zp
