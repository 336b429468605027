#pragma once

#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace zp {

// The frame of an in-window dialog: a fixed header and footer and a body that scrolls between
// them once the window is too low. As wide as `width` allows, as high as its content.
class DialogPanel final : public QWidget {
    Q_OBJECT
public:
    DialogPanel(int width, int maxHeight, QWidget *parent = nullptr);

    [[nodiscard]] QVBoxLayout *header() const { return m_header; }
    [[nodiscard]] QVBoxLayout *body() const { return m_body; }
    [[nodiscard]] QHBoxLayout *footer() const { return m_footer; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    [[nodiscard]] QWidget *bodyWidget() const { return m_bodyWidget; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_width;
    QWidget *m_headerWidget;
    QWidget *m_footerWidget;
    QVBoxLayout *m_header;
    QVBoxLayout *m_body;
    QHBoxLayout *m_footer;
    QScrollArea *m_scroll;
    QWidget *m_bodyWidget;
};

} // namespace zp
