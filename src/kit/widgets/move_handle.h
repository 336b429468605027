#pragma once

#include <QWidget>

namespace zp {

// The grip of a window without a title bar: a left press on it, or on a child that lets the
// press through, moves the window as a title bar would.
class MoveHandle : public QWidget {
    Q_OBJECT
public:
    explicit MoveHandle(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace zp
