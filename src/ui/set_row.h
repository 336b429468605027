#pragma once

#include <QColor>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;

namespace zp {

class AppButton;
class IconTile;

// How a list of sets spaces its rows, and the icon of its Locked button.
struct SetRowStyle {
    QMargins margins;
    int spacing = 0;     // between the tile, the texts and the buttons
    int textSpacing = 0; // between the lines of text
    QString lockIcon;
};

// One set of a practical or typing list: its icon tile, the lines about it, and the buttons at
// the end, centred on the row.
class SetRow final : public QWidget {
public:
    SetRow(const SetRowStyle &style, const QString &icon, const QColor &tint,
           QWidget *parent = nullptr);

    [[nodiscard]] IconTile *tile() const { return m_tile; }
    // The lines under one another, made with this row as their parent.
    [[nodiscard]] QVBoxLayout *texts() const { return m_texts; }

    // A button of the row's end with `key` as its name.
    AppButton *addButton(const QString &label, const QString &key, std::function<void()> onPressed);
    // A locked set opens the way to buying it.
    AppButton *addLocked(const QString &key, std::function<void()> onPressed);
    AppButton *addRetake(const QString &key, std::function<void()> onPressed);
    AppButton *addStart(const QString &key, std::function<void()> onPressed);

private:
    SetRowStyle m_style;
    QHBoxLayout *m_line;
    IconTile *m_tile;
    QVBoxLayout *m_texts;
};

} // namespace zp
