#pragma once

// What the tests of the interview and discussion pages share: the kit's window whose navigator
// holds a screen above a home page, and the readings of labels and figure chips.

#include "navigator_window.h"
#include "ui_kit.h"

#include "features/live/metric_chip.h"
#include "kit/widgets/plain_label.h"

#include <QColor>
#include <QStringList>

#include <initializer_list>

namespace zp::test {

// The colour of the visible label with this key, or an invalid colour.
inline QColor colourOf(const QString &key, QWidget *root)
{
    auto *label = qobject_cast<PlainLabel *>(findVisible(key, root));
    return label ? label->color() : QColor();
}

// "<key>=<value>" for each visible figure chip of these keys, in their order.
inline QStringList chipsShown(QWidget *root, std::initializer_list<const char *> keys)
{
    QStringList shown;
    for (const char *key : keys) {
        if (auto *chip = qobject_cast<MetricChip *>(findVisible(QString::fromLatin1(key), root)))
            shown << QString::fromLatin1(key) + u'=' + chip->value();
    }
    return shown;
}

} // namespace zp::test
