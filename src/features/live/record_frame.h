#pragma once

#include <QColor>
#include <QList>
#include <QString>

class QHBoxLayout;
class QVBoxLayout;
class QWidget;

namespace zp {

class Page;

// The frame of a past session's record: a column that scrolls, headed by the back button and
// the title over the subtitle. An action added to `header` stands at the right.
struct RecordFrame {
    QWidget *content = nullptr;
    QVBoxLayout *list = nullptr;
    QHBoxLayout *header = nullptr;
};
[[nodiscard]] RecordFrame addRecordFrame(Page *page, int maxWidth, const QString &title,
                                         const QString &subtitle);

// Why the record has no marks, in a card.
[[nodiscard]] QWidget *noMarksCard(const QString &text, const QString &textKey,
                                   const QString &cardKey, QWidget *parent);

// One turn of a record's transcript as its bubble shows it.
struct RecordTurn {
    QString label;
    QString text;
    QColor colour;
    bool mine = false;
};

// The transcript under its heading, "Nothing was said." without turns; it ends the page.
void addTranscript(const RecordFrame &frame, const QString &heading,
                   const QList<RecordTurn> &turns);

} // namespace zp
