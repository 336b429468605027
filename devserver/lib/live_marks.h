#pragma once

#include "dev_server.h"

#include <QList>

namespace dev {

// One marking of a live session's answers, from how long the candidate spoke in each: every
// answer's four sub-marks out of 10, its score (their mean, out of 100), the criteria (the
// answers' mean sub-marks, out of 100) and the scores, all read from those same sub-marks: an
// interview's overall is the answers' mean, a discussion's the mean of its five parts.
struct LiveMarks {
    Json answers = Json::array(); // each: the four sub-marks and "score"
    Json criteria;                // "knowledge", "relevance", "clarity", "expression"
    Json scores;                  // the session kind's own parts, "overall" first
    double overall = 0.0;
};

[[nodiscard]] LiveMarks markLiveAnswers(const QList<double> &spokenSeconds, bool discussion);

} // namespace dev
