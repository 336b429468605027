/*
 * Turns the lengths of spoken answers into made-up but repeatable marks, with no look at what was
 * said. Each length becomes four sub-marks out of 10 and a score out of 100, and their averages
 * give the criteria and the overall. A discussion gets a different set of scores and an overall
 * recomputed from them.
 */
#include "live_marks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <numeric>

namespace dev {

namespace {

// The order ties the names to the positions in sub and sums.
const char *const kCriteria[] = {"relevance", "knowledge", "clarity", "expression"};

} // namespace

LiveMarks markLiveAnswers(const QList<double> &spokenSeconds, bool discussion)
{
    LiveMarks marks;
    std::array<double, std::size(kCriteria)> sums{};
    double scoreSum = 0.0;
    for (const double seconds : spokenSeconds) {
        // A longer answer says more: 3 of 10 for a word or two, 9 from six seconds on. The
        // sub-marks are whole numbers, as the panel gives them, in the order of kCriteria.
        const auto base = qint64(std::clamp(std::round(3.0 + seconds), 3.0, 9.0));
        // The offsets cancel out, so the score is ten times base. For 2.4 seconds base is 5, the
        // sub-marks are 6, 5, 5 and 4, and the score is 50.
        const std::array<qint64, std::size(kCriteria)> sub{std::min<qint64>(10, base + 1), base,
                                                           base, base - 1};
        Json answer = Json::object();
        double subSum = 0.0;
        for (std::size_t c = 0; c < sub.size(); ++c) {
            answer[kCriteria[c]] = sub[c];
            subSum += double(sub[c]);
            sums[c] += double(sub[c]);
        }
        answer["score"] = subSum / double(sub.size()) * 10.0;
        scoreSum += answer.at("score").get<double>();
        marks.answers.push_back(answer);
    }
    // With no answers this divides by 1, so the averages come out as 0.
    const auto n = double(std::max<qsizetype>(1, spokenSeconds.size()));
    marks.criteria = Json::object();
    for (std::size_t c = 0; c < sums.size(); ++c)
        marks.criteria[kCriteria[c]] = sums[c] / n * 10.0;
    marks.overall = std::round(scoreSum / n);

    const auto criterion = [&marks](const char *c) { return marks.criteria.at(c).get<double>(); };
    const double content = (criterion("knowledge") + criterion("relevance")) / 2.0;
    if (discussion) {
        // The overall is the mean of the five parts the summary shows beside it.
        const double parts[] = {content, criterion("expression"), criterion("relevance"),
                                std::min(100.0, 25.0 * double(spokenSeconds.size())),
                                criterion("clarity")};
        // Replaces the overall set above. Two answers of 6 seconds give 95, 80, 100, 50 and 90, so
        // the overall drops from 90 to 83. Participation is full from four answers on.
        marks.overall = std::round(std::accumulate(std::begin(parts), std::end(parts), 0.0) /
                                   double(std::size(parts)));
        marks.scores = {{"overall", marks.overall},  {"content", parts[0]},
                        {"fluency", parts[1]},       {"interaction", parts[2]},
                        {"participation", parts[3]}, {"composure", parts[4]}};
    } else {
        marks.scores = {{"overall", marks.overall},
                        {"content", content},
                        {"composure", criterion("clarity")},
                        {"fluency", criterion("expression")}};
    }
    return marks;
}

} // namespace dev
