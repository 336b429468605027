/*
 * Holds one optional attempt id in a process-wide object and emits changed() only when that id
 * really changes.
 */
#include "data/viewed_attempt.h"

namespace zp {

void ViewedAttempt::set(qint64 id)
{
    if (m_id == id)
        return;
    m_id = id;
    Q_EMIT changed();
}

void ViewedAttempt::clearIf(qint64 id)
{
    if (m_id != id)
        return;
    m_id.reset();
    Q_EMIT changed();
}

ViewedAttempt &currentlyViewedAttempt()
{
    static ViewedAttempt holder;
    return holder;
}

} // namespace zp
