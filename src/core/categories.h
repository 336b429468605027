#pragma once

#include <QString>

// The display name of a practical task's category key: "word" gives "Word"; any other key, also
// in another letter case, comes back unchanged.
[[nodiscard]] QString categoryShort(const QString &key);
