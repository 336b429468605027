#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace zp {

// A card of items under a titled icon: "•  " and each item, or a muted "—" for none.
class ListCard final : public QWidget {
    Q_OBJECT
public:
    ListCard(const QString &title, const QStringList &items, const QColor &colour,
             const QString &icon, QWidget *parent = nullptr);
};

} // namespace zp
