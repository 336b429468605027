#pragma once

#include <QPointer>

namespace zp {

class Navigator;
class DialogHost;
class SnackHost;

// A slot through which code outside any screen reaches a host of the main window. Empty until
// the root view sets it, and again once the host is gone; callers skip their work then.
template <class T> class GlobalKey final {
public:
    [[nodiscard]] T *get() const { return m_target.data(); }
    void set(T *target) { m_target = target; }

private:
    QPointer<T> m_target;
};

// The page stack of the main window.
GlobalKey<Navigator> &navigatorKey();
// The snack-bar host of the main window.
GlobalKey<SnackHost> &scaffoldMessengerKey();
// The dialog host of the main window.
GlobalKey<DialogHost> &dialogHostKey();

} // namespace zp
