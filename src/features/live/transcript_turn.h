#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace zp {

// One turn of a stored transcript as a bubble: a small label in the speaker's colour over the
// selectable text, a border in that colour at half strength, at most 640 wide; the candidate's
// turns sit on the right.
class TranscriptTurn final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 640;

    TranscriptTurn(const QString &label, const QString &text, const QColor &colour, bool mine,
                   QWidget *parent = nullptr);

    [[nodiscard]] bool isMine() const { return m_mine; }
    [[nodiscard]] QColor colour() const { return m_colour; }

private:
    bool m_mine;
    QColor m_colour;
};

} // namespace zp
