#pragma once

#include <QWidget>

class QVBoxLayout;

namespace zp {

class IconGlyph;
class TapButton;

// A card that opens: a header that takes taps (title row and subtitle) over a body that is
// hidden until the first tap. No dividers or borders.
class ExpandableTile : public QWidget {
    Q_OBJECT
public:
    explicit ExpandableTile(QWidget *parent = nullptr);

    // Each takes ownership.
    void setTitleRow(QWidget *titleRow);
    void setSubtitle(QWidget *subtitle);
    void setBody(QWidget *body);

    void setExpanded(bool expanded);
    [[nodiscard]] bool isExpanded() const { return m_expanded; }
    [[nodiscard]] TapButton *header() const { return m_header; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TapButton *m_header;
    QVBoxLayout *m_headerColumn;
    QVBoxLayout *m_column;
    IconGlyph *m_chevron;
    QWidget *m_body = nullptr;
    bool m_expanded = false;
};

} // namespace zp
