#pragma once

#include "data/live_records.h"
#include "kit/navigation/page.h"

namespace zp {

// One past mock interview: its marks, answer reviews and transcript, and its printable paper.
class InterviewRecordScreen final : public Page {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 900;

    explicit InterviewRecordScreen(InterviewRecord record, QWidget *parent = nullptr);
    [[nodiscard]] const InterviewRecord &record() const { return m_record; }

    // "Mock_interview_<id>".
    [[nodiscard]] static QString paperName(const InterviewRecord &record);
    // "This interview was not scored." or, without a candidate turn, why not.
    [[nodiscard]] static QString notScoredText(const InterviewRecord &record);

private:
    InterviewRecord m_record;
};

} // namespace zp
