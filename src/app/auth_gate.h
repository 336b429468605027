#pragma once

#include <QStackedWidget>

namespace zp {

// The home page: a spinner while the session is restored, then the shell or the guest home,
// built anew at every switch so that their data is fetched again.
class AuthGate final : public QStackedWidget {
    Q_OBJECT
public:
    enum class Shown { loading, shell, guest };

    // `parent` places the gate in its container; it must be given.
    explicit AuthGate(QWidget *parent);
    [[nodiscard]] Shown shown() const { return m_shown; }

private:
    void show(Shown shown);

    Shown m_shown = Shown::loading;
    QWidget *m_current = nullptr;
};

} // namespace zp
