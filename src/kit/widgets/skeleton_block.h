#pragma once

#include <QWidget>

#include <optional>

namespace zp {

// A still loading placeholder: `raised` at 70 %, as wide as allowed when no width is given.
class SkeletonBlock : public QWidget {
    Q_OBJECT
public:
    SkeletonBlock(std::optional<int> width, int height, int radius, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<int> m_width;
    int m_height;
    int m_radius;
};

} // namespace zp
