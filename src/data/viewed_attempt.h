#pragma once

#include <QObject>

#include <optional>

namespace zp {

// The attempt whose screen is showing, so announcements of its grading can skip it. The attempt
// screen sets it when it opens and clears it when it closes, only if it still holds its own id
// (a newer attempt screen keeps its own).
class ViewedAttempt final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] std::optional<qint64> id() const { return m_id; }
    void set(qint64 id);
    void clearIf(qint64 id);

Q_SIGNALS:
    void changed();

private:
    std::optional<qint64> m_id;
};

// The one holder of the program; empty at start.
[[nodiscard]] ViewedAttempt &currentlyViewedAttempt();

} // namespace zp
