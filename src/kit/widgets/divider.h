#pragma once

#include <QWidget>

namespace zp {

// The one-pixel line in the border colour between rows, as wide as its layout makes it.
class Divider final : public QWidget {
    Q_OBJECT
public:
    explicit Divider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace zp
