#pragma once

class QWidget;

namespace zp {

// Gives a text field (keyed by its object name) the theme's field look of its own: the dark fill,
// the outline that turns blue with the focus, the padding and the selection colours. It then
// looks the same where the application has no sheet.
void setFieldLook(QWidget &field);

} // namespace zp
