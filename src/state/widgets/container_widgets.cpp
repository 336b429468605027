// The container's side that knows widgets, apart so that the rest of state builds without them.
#include "state/container.h"

#include <QVariant>
#include <QWidget>

#include <stdexcept>

namespace zp {

void Container::attach(QWidget *widget)
{
    widget->setProperty(detail::kContainerProperty, QVariant::fromValue(static_cast<void *>(this)));
    m_attached.emplace_back(widget);
}

Container &Container::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(detail::kContainerProperty);
        if (v.isValid() && v.value<void *>())
            return *static_cast<Container *>(v.value<void *>());
    }
    if (Container *r = root())
        return *r;
    throw std::logic_error("no state container for this widget");
}

} // namespace zp
