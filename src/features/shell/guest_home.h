#pragma once

#include <QWidget>

class QBoxLayout;
class QVBoxLayout;

namespace zp {

class FlowLayout;
class PlainLabel;

// What a visitor sees: the header with help and sign-in, why the last session ended (if it was
// not by choice) and the catalogue of posts.
class GuestHome final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOneRowFrom = 760;

    // `parent` places the page in its container; it must be given.
    explicit GuestHome(QWidget *parent);

    [[nodiscard]] bool isHeaderOneRow() const { return m_oneRow; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrangeHeader(bool oneRow);

    QWidget *m_header;
    QBoxLayout *m_headerLayout;
    QWidget *m_brand;
    QWidget *m_buttons;
    QWidget *m_noticeSlot;
    PlainLabel *m_noticeText;
    bool m_oneRow = false;
    bool m_arranged = false;
};

} // namespace zp
