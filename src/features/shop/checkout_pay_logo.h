#pragma once

#include "data/shop_records.h"

#include <QImage>
#include <QWidget>

namespace zp {

// A payment method's logo, centred in a white 84 x 40 box.
class PayLogo final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kBox{84, 40};

    explicit PayLogo(PayMethod method, QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return kBox; }
    // Whether the logo's picture was found (the manual method draws an icon instead).
    [[nodiscard]] bool hasPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PayMethod m_method;
    QImage m_picture;
};

} // namespace zp
