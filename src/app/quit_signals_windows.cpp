#include "app/orderly_quit.h"

namespace zp {

// A GUI program on Windows has no console whose signals could end it; a log-off reaches it as
// the session's commit request instead.
struct QuitSignals::Impl {};

QuitSignals::QuitSignals(QObject *parent) : QObject(parent), d(std::make_unique<Impl>()) {}

QuitSignals::~QuitSignals() = default;

} // namespace zp
