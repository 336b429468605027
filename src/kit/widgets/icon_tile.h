#pragma once

#include <QColor>
#include <QWidget>

namespace zp {

// A square of `size` px tinted with `colour` at 16 %, holding the icon at half the size.
class IconTile : public QWidget {
    Q_OBJECT
public:
    explicit IconTile(const QString &iconName, const QColor &colour, int size,
                      QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_iconName;
    QColor m_colour;
    int m_size;
};

} // namespace zp
