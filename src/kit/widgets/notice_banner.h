#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

#include <optional>

namespace zp {

class IconGlyph;

// An inline notice: an outline of `colour` at 70 %, no fill, the icon at the top left and the
// child beside it.
class NoticeBanner : public QWidget {
    Q_OBJECT
public:
    NoticeBanner(const QString &iconName, const QColor &colour, QWidget *child,
                 std::optional<QMargins> padding = std::nullopt, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
    QWidget *m_child;
};

} // namespace zp
