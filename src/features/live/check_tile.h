#pragma once

#include "features/live/lobby_controller.h"
#include "kit/widgets/app_card.h"

#include <QString>

class QVBoxLayout;

namespace zp {

class BusySpinner;
class IconGlyph;
class PlainLabel;

// One check row: its mark, label and detail, and its fix while it is not ok. The microphone's
// and the speakers' tiles carry their own controls under the texts.
class CheckTile final : public AppCard {
public:
    CheckTile(const LobbyRow &row, QWidget *parent);

    [[nodiscard]] const QString &id() const { return m_id; }
    [[nodiscard]] QWidget *body() const { return child(); }
    // A control under the texts and above the fix.
    void addControl(QWidget *control);

    void set(const LobbyRow &row);

private:
    QString m_id;
    QVBoxLayout *m_column;
    int m_extras = 0;
    BusySpinner *m_spinner;
    IconGlyph *m_icon;
    PlainLabel *m_label;
    PlainLabel *m_detail;
    QWidget *m_fixBox;
    PlainLabel *m_fix;
};

} // namespace zp
