/*
 * Draws boxes behind content in two ways: container widgets that paint themselves, and an event
 * filter that paints under a widget of another class. Each keeps its own copy of the look it was
 * given and reads it at paint time. FramedBox also turns its outline into contents margins, so its
 * layout has to follow a change of look.
 */
#include "kit/widgets/framed_box.h"

#include <QEvent>
#include <QPainter>

namespace zp {

namespace {

class Backdrop final : public QObject {
public:
    Backdrop(QWidget &widget, const BoxLook &look) : QObject(&widget), m_look(look)
    {
        widget.installEventFilter(this);
    }
    void setLook(const BoxLook &look) { m_look = look; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *widget = static_cast<QWidget *>(watched);
            QPainter p(widget);
            painting::sheetBox(p, widget->rect(), m_look.radius, m_look.fill, m_look.outline,
                               m_look.edges);
        }
        // Passing the event on lets the widget paint itself over the box; returning true would
        // swallow its own content.
        return false;
    }

private:
    BoxLook m_look;
};

} // namespace

FramedBox::FramedBox(const BoxLook &look, QWidget *parent) : QWidget(parent)
{
    setLook(look);
}

void FramedBox::setLook(const BoxLook &look)
{
    m_look = look;
    // One pixel per outlined edge: an outline on the left and top only gives margins 1, 1, 0, 0.
    const auto width = [&](Qt::Edge edge) { return look.outline && (look.edges & edge) ? 1 : 0; };
    setContentsMargins(width(Qt::LeftEdge), width(Qt::TopEdge), width(Qt::RightEdge),
                       width(Qt::BottomEdge));
    update();
}

void FramedBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    painting::sheetBox(p, rect(), m_look.radius, m_look.fill, m_look.outline, m_look.edges);
}

RoundedPanel::RoundedPanel(const PanelLook &look, QWidget *parent) : QWidget(parent), m_look(look)
{}

void RoundedPanel::setLook(const PanelLook &look)
{
    m_look = look;
    update();
}

void RoundedPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const qreal inset = m_look.inset;
    painting::roundedBox(p, QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_look.radius,
                         m_look.fill, m_look.outline);
}

void setBackdrop(QWidget &widget, const BoxLook &look)
{
    // An existing backdrop is reused, so repeated calls don't stack boxes.
    for (QObject *child : widget.children()) {
        if (auto *backdrop = dynamic_cast<Backdrop *>(child)) {
            backdrop->setLook(look);
            widget.update();
            return;
        }
    }
    // The widget is the parent, so the filter is deleted with it.
    new Backdrop(widget, look);
}

} // namespace zp
