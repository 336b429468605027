#pragma once

#include <QScrollArea>

#include <optional>

class QKeyEvent;
class QVariantAnimation;

namespace zp {

// The host of every long page: scrolls it with the keyboard (arrows, Page Up/Down, Space,
// Shift+Space, Home, End) while the focus is anywhere inside, keeps out of the way of text fields,
// and lets a focused button keep its Space. The area itself is the focus sink: a click on the
// page gives it the focus when nothing else holds it; Tab never lands on it.
class KeyboardScrollArea : public QScrollArea {
    Q_OBJECT
public:
    enum class Step { line, page, edge };
    struct ScrollKeyIntent {
        Step step = Step::line;
        int direction = 1; // -1 towards the top, +1 towards the bottom
        bool needsFocus = false;

        friend bool operator==(const ScrollKeyIntent &, const ScrollKeyIntent &) = default;
    };

    static constexpr int kLinePx = 64;
    static constexpr double kPageShare = 0.85;
    static constexpr int kAnimationMs = 150;

    explicit KeyboardScrollArea(QWidget *parent = nullptr);
    ~KeyboardScrollArea() override;

    // The page's content; the area scrolls exactly this one widget.
    void setChild(QWidget *child);

    // The scroll request of a key, or none for a key that is not in the map.
    [[nodiscard]] static std::optional<ScrollKeyIntent> intentFor(int key,
                                                                  Qt::KeyboardModifiers modifiers);
    [[nodiscard]] bool canHandle(const ScrollKeyIntent &intent) const;
    void scroll(const ScrollKeyIntent &intent);
    // Where the running animation ends, or the present offset.
    [[nodiscard]] int targetOffset() const;
    // At once to the top, as a page just opened is.
    void jumpToTop();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    [[nodiscard]] bool holdsFocus(QWidget *focus) const;
    void claimFocus();

    QVariantAnimation *m_animation;
    bool m_shownOnce = false;
};

} // namespace zp
