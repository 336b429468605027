#pragma once

#include "kit/widgets/tap_button.h"

#include <QString>
#include <QStringList>

#include <functional>

class QMenu;

namespace zp::explore {

// The height of the search field and of the filters beside it.
inline constexpr int kFieldHeight = 44;

// The face of a filter: the current choice (or the all-label) in a 44-px box with a drop-down
// arrow, blue-bordered while something is chosen. A tap opens the menu under it.
class FilterMenu final : public TapButton {
public:
    FilterMenu(QString id, const QString &tooltip, QString allLabel,
               std::function<QString(const QString &)> labelOf,
               std::function<void(const QString &)> onSelected, QWidget *parent);

    // The options and the effective value; the items are made again only when the options change.
    void setState(const QStringList &options, const QString &value);

    [[nodiscard]] QString value() const { return m_value; }
    [[nodiscard]] QString faceText() const;
    [[nodiscard]] QMenu *menu() const { return m_menu; }
    [[nodiscard]] QSize sizeHint() const override { return {160, kFieldHeight}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {90, kFieldHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void addItem(const QString &value, const QString &label, const QString &keyTail);

    QString m_id;
    QString m_allLabel;
    std::function<QString(const QString &)> m_labelOf;
    std::function<void(const QString &)> m_onSelected;
    QMenu *m_menu;
    QStringList m_options;
    QString m_value;
};

} // namespace zp::explore
