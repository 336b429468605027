#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace zp {

class PlainLabel;

// One area of the readiness card: its icon and label over its percentage, or "—" before any
// attempt.
class AreaPill final : public QWidget {
    Q_OBJECT
public:
    AreaPill(const QString &key, const QString &label, const QString &icon,
             QWidget *parent = nullptr);

    void setValue(double percent, bool started);
    [[nodiscard]] QString valueText() const;
    [[nodiscard]] QColor valueColour() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PlainLabel *m_value;
};

} // namespace zp
