#pragma once

#include "features/update/update_state.h"

#include <QColor>
#include <QFrame>

class QProgressBar;

namespace zp {

class AppButton;
class IconGlyph;
class PlainLabel;

// The strip at the top of the shell, the guest home and the post page: an optional offer, the
// download, the install and failures. Hidden (no space) when there is nothing to say.
class UpdateBanner final : public QFrame {
    Q_OBJECT
public:
    explicit UpdateBanner(QWidget *parent = nullptr);

    [[nodiscard]] QColor accent() const { return m_accent; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showState(const UpdateState &state);

    QColor m_accent;
    IconGlyph *m_icon;
    PlainLabel *m_text;
    AppButton *m_later;
    AppButton *m_now;
    AppButton *m_retry;
    QProgressBar *m_progress;
};

} // namespace zp
