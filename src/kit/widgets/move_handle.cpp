/*
 * Hands a left press to the window system, which then carries out the drag; other buttons keep
 * QWidget's own handling.
 */
#include "kit/widgets/move_handle.h"

#include <QMouseEvent>
#include <QWindow>

namespace zp {

MoveHandle::MoveHandle(QWidget *parent) : QWidget(parent) {}

void MoveHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (QWindow *handle = window()->windowHandle())
        handle->startSystemMove();
    event->accept();
}

} // namespace zp
