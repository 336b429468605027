/*
 * Declares a square widget of fixed size whose endless animation runs between its show and hide
 * events.
 */
#pragma once

#include <QWidget>

class QVariantAnimation;

namespace zp {

// A small blue spinner for work under way.
class BusySpinner final : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(int size, QWidget *parent = nullptr);
    ~BusySpinner() override;
    [[nodiscard]] QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_size;
    // A child of this widget, which deletes it; its current value is the angle that paintEvent()
    // draws.
    QVariantAnimation *m_turn = nullptr;
};

} // namespace zp
