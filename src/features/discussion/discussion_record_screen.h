#pragma once

#include "data/live_records.h"
#include "kit/navigation/page.h"

namespace zp {

// One past group discussion: its marks or why there are none, and the transcript.
class DiscussionRecordScreen final : public Page {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 900;

    explicit DiscussionRecordScreen(DiscussionRecord record, QWidget *parent = nullptr);
    [[nodiscard]] const DiscussionRecord &record() const { return m_record; }

    // The topic and "  ·  " before the start time, or the start time alone.
    [[nodiscard]] static QString subtitle(const DiscussionRecord &record);
    [[nodiscard]] static QString notMarkedText(const DiscussionRecord &record);
    // "You", "<name or Panel> (chair)", "<name or Panel>".
    [[nodiscard]] static QString speakerLabel(const DiscussionTurn &turn);

private:
    DiscussionRecord m_record;
};

} // namespace zp
