/*
 * Builds a style sheet for a single field and sets it on that field. The selector is the object
 * name, so the name must be set before the call and not changed afterwards.
 */
#include "kit/widgets/field_look.h"

#include "kit/theme.h"

#include <QWidget>

namespace zp {

void setFieldLook(QWidget &field)
{
    // Each arg() call fills the lowest markers left, at every place they occur: the first takes %1
    // to %4, the next %5, the last %6 and %7. The calls must stay in this order.
    field.setStyleSheet(QStringLiteral("#%1 { background: %2; color: %3; border: 1px solid %4; "
                                       "border-radius: %5px; padding: 10px 12px; "
                                       "selection-background-color: %6; selection-color: %7; }"
                                       "#%1:focus { border-color: %6; }")
                            .arg(field.objectName(), Palette::ink.name(), Palette::bright.name(),
                                 Palette::border.name())
                            .arg(theme::kRadius)
                            .arg(Palette::blue.name(), Palette::white.name()));
}

} // namespace zp
