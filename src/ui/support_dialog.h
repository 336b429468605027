#pragma once

#include <QCoroTask>
#include <QWidget>

namespace zp {

class AppButton;

// The support number, to copy or to read out. Closes by a click outside, Esc or Close.
class SupportDialog final : public QWidget {
    Q_OBJECT
public:
    explicit SupportDialog(QWidget *parent = nullptr);
    [[nodiscard]] bool isCopied() const { return m_copied; }

private:
    void copy();

    bool m_copied = false;
    AppButton *m_copyButton;
};

// Completes when the dialog closes; does nothing without a dialog host.
[[nodiscard]] QCoro::Task<void> showSupport(QWidget *context);

} // namespace zp
