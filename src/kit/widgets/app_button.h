#pragma once

#include "kit/widgets/tap_button.h"

#include <functional>
#include <optional>

class QVariantAnimation;

namespace zp {

// segment: one choice of a segmented control, outlined, filled while selected.
enum class AppButtonVariant { solid, outline, ghost, segment };

// The program's button. It paints itself in the theme's looks; it is disabled while it has no
// action or is busy. A click does not take the keyboard focus (Tab does), so that Space keeps
// scrolling the page after the button was clicked.
class AppButton : public TapButton {
    Q_OBJECT
public:
    explicit AppButton(const QString &label = {}, QWidget *parent = nullptr);
    ~AppButton() override;

    void setLabel(const QString &label);
    [[nodiscard]] QString label() const { return m_label; }
    // A Material icon name; empty for none.
    void setIconName(const QString &name);
    [[nodiscard]] QString iconName() const { return m_iconName; }
    void setLarge(bool large);
    [[nodiscard]] bool isLarge() const { return m_large; }
    void setIconAtEnd(bool atEnd);
    void setVariant(AppButtonVariant variant);
    [[nodiscard]] AppButtonVariant variant() const { return m_variant; }
    void setDanger(bool danger);
    // A segment's choice; the other variants ignore it.
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const { return m_busy; }
    // No action (an empty function) disables the button.
    void setOnPressed(std::function<void()> action);
    [[nodiscard]] bool hasAction() const { return bool(m_onPressed); }

    // The colours the button shows in its present state.
    struct Look {
        QColor background;
        QColor foreground;
        std::optional<QColor> outline;
        bool focusOverlay = false;
    };
    [[nodiscard]] Look look() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateEnabled();
    void updateSpinner();
    [[nodiscard]] int padding() const;
    [[nodiscard]] int radius() const;
    [[nodiscard]] int contentWidth() const;

    QString m_label;
    QString m_iconName;
    bool m_large = false;
    bool m_iconAtEnd = false;
    AppButtonVariant m_variant = AppButtonVariant::solid;
    bool m_danger = false;
    bool m_selected = false;
    bool m_busy = false;
    std::function<void()> m_onPressed;
    QVariantAnimation *m_spinner = nullptr;
    qreal m_spinAngle = 0;
};

} // namespace zp
