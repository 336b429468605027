#pragma once

#include "data/typing_records.h"

#include <QWidget>

#include <functional>

namespace zp {

// One marked typing attempt as the backend returned it: marks (or that they are withheld), the
// figures, the notes, the marking table with the band reached and the next step, and the attempt
// word by word. Without `onRetake` there is no Retake button.
class TypingResultView final : public QWidget {
    Q_OBJECT
public:
    TypingResultView(const TypingAttempt &attempt, std::function<void()> onRetake,
                     std::function<void()> onBack, QWidget *parent = nullptr);
};

} // namespace zp
