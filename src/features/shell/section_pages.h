#pragma once

#include "features/shell/shell_state.h"

class QWidget;

namespace zp {

// The page of a section of the shell, the computer section's its own and the others' from
// sectionPageProvider. A section without a screen there is a plain page with the section's title.
[[nodiscard]] QWidget *makeSectionPage(Section section, QWidget *parent = nullptr);
// The catalogue of posts, signed in or not.
[[nodiscard]] QWidget *makeExplorePage(QWidget *parent = nullptr);

} // namespace zp
