#pragma once

#include "core/platform.h"
#include "features/update/update_state.h"
#include "state/provider.h"

#include <QFrame>
#include <QScrollArea>
#include <QStackedWidget>
#include <QUrl>

#include <functional>

class QProgressBar;
class QVBoxLayout;

namespace zp {

class AppButton;
class AppCard;
class IconGlyph;
class PlainLabel;

// The percentage shown for a download share: the share times 100, rounded.
[[nodiscard]] int downloadPercent(double share);

// The full-window screen shown while the update is mandatory. Built and fed by UpdateGate.
class UpdateRequiredScreen final : public QScrollArea {
    Q_OBJECT
public:
    explicit UpdateRequiredScreen(QWidget *parent = nullptr);
    // Shows the state; its offer is the one the gate found mandatory.
    void setState(const UpdateState &state);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openDownloadPage();
    void install();

    QStringList m_shownNotes;
    PlainLabel *m_paragraph;
    AppCard *m_notesCard;
    QVBoxLayout *m_notesLayout;
    QProgressBar *m_progress;
    PlainLabel *m_error;
    AppButton *m_siteButton;
    AppButton *m_installButton;
};

// Covers the whole page stack with UpdateRequiredScreen while the update state carries a
// mandatory offer. The child stays alive (hidden), so nothing under it is lost.
class UpdateGate final : public QStackedWidget {
    Q_OBJECT
public:
    explicit UpdateGate(QWidget *child, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *child() const { return m_child; }
    [[nodiscard]] bool isCovering() const { return m_screen && currentWidget() == m_screen; }

private:
    void showState(const UpdateState &state);

    QWidget *m_child;
    UpdateRequiredScreen *m_screen = nullptr;
};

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
