#pragma once

#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

namespace zp {

// What a failed page load tells the candidate, decided from the error alone.
struct LoadFailureText {
    bool offline = false;
    QString title;
    QString text;
};
[[nodiscard]] LoadFailureText describeLoadFailure(const std::exception_ptr &error);

class Container;

// Shown in place of a page whose data could not be loaded, with Sign out and Retry.
class BackendError : public QWidget {
    Q_OBJECT
public:
    BackendError(const std::exception_ptr &error, std::function<void()> onRetry,
                 std::function<void()> onSignOut, QWidget *parent = nullptr);
    // Sign out ends the session of `container`.
    BackendError(const std::exception_ptr &error, Container &container,
                 std::function<void()> onRetry, QWidget *parent = nullptr);
};

} // namespace zp
