#pragma once

#include <QPixmap>
#include <QWidget>

namespace zp {

// The product logo at `size` px wide with its own aspect ratio.
class BrandLogo : public QWidget {
    Q_OBJECT
public:
    explicit BrandLogo(int size, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
    QSize m_imageSize;
    // Drawn at this widget's size and pixel ratio when first painted.
    QPixmap m_drawn;
};

} // namespace zp
