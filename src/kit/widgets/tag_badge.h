#pragma once

#include <QColor>
#include <QWidget>

namespace zp {

// A small outlined label with an optional icon; takes only the width it needs and cuts its
// text with an ellipsis when squeezed.
class TagBadge : public QWidget {
    Q_OBJECT
public:
    explicit TagBadge(const QString &label, const QColor &colour, const QString &iconName = {},
                      bool large = false, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    [[nodiscard]] QString label() const { return m_label; }
    void setColour(const QColor &colour);
    [[nodiscard]] QColor colour() const { return m_colour; }

    [[nodiscard]] QColor outlineColour() const;
    // None unless large and not muted.
    [[nodiscard]] std::optional<QColor> fillColour() const;
    [[nodiscard]] int radius() const { return m_large ? 6 : 4; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QMargins padding() const;

    QString m_label;
    QColor m_colour;
    QString m_iconName;
    bool m_large;
};

} // namespace zp
