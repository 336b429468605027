#pragma once

#include "features/exam/exam_window.h"
#include "features/exam/window_layer.h"
#include "state/state.h"

#include <functional>
#include <memory>

class QWidget;

namespace zp {

// The window manager's side of the program's window `window`.
using WindowLayerFactory = std::function<std::shared_ptr<WindowLayer>(QWidget *window)>;
[[nodiscard]] WindowLayerFactory widgetWindowLayerFactory(Ref &ref);
inline const Provider<WindowLayerFactory> windowLayerProvider{&widgetWindowLayerFactory};

// The timer panel over `layer`, the layer of the program's window `window`.
using ExamWindowFactory =
    std::function<std::shared_ptr<ExamWindow>(WindowLayer &layer, QWidget *window)>;
[[nodiscard]] ExamWindowFactory windowManagerExamWindowFactory(Ref &ref);
inline const Provider<ExamWindowFactory> examWindowProvider{&windowManagerExamWindowFactory};

} // namespace zp
