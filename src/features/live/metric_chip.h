#pragma once

#include <QString>
#include <QWidget>

namespace zp {

class PlainLabel;

// A small bordered box: a muted label over a value.
class MetricChip final : public QWidget {
    Q_OBJECT
public:
    MetricChip(const QString &label, const QString &value, QWidget *parent = nullptr);
    [[nodiscard]] QString value() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PlainLabel *m_value;
};

} // namespace zp
