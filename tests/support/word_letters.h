#pragma once

#include "data/typing_scoring.h"

#include <QList>
#include <QString>

namespace zp::test {

// One letter a passage word, so a table row shows a whole reading: c correct, w wrong,
// s skipped, > current, u untouched.
inline QString wordLetters(const QList<WordState> &states)
{
    QString out;
    for (WordState s : states) {
        switch (s) {
        case WordState::untouched:
            out += u'u';
            break;
        case WordState::current:
            out += u'>';
            break;
        case WordState::correct:
            out += u'c';
            break;
        case WordState::wrong:
            out += u'w';
            break;
        case WordState::skipped:
            out += u's';
            break;
        }
    }
    return out;
}

} // namespace zp::test
