/*
 * Turns the JSON of notices, help videos and catalogue posts into typed records, and derives
 * labels, exam phases and offered services from them. Each fromJson reads its fields through
 * JsonFields under the record's name. CatalogPostDetail first fills its CatalogPost part, then
 * uses the readers for links, plans, top-ups and the user's own holdings. The enum spellings live
 * in name() and code(), and the parse functions search those same spellings, falling back to a
 * default for unknown text.
 */
#include "data/catalog_records.h"

#include "data/json_ranges.h"

#include <algorithm>
#include <string>

namespace zp {

namespace notice_level {

QString name(NoticeLevel level)
{
    // There is no default label, so a compiler can warn when a new level is not handled. The info
    // case leaves the switch and shares the last return with values outside the enum.
    switch (level) {
    case NoticeLevel::info:
        break;
    case NoticeLevel::success:
        return QStringLiteral("success");
    case NoticeLevel::reminder:
        return QStringLiteral("reminder");
    case NoticeLevel::warning:
        return QStringLiteral("warning");
    case NoticeLevel::urgent:
        return QStringLiteral("urgent");
    }
    return QStringLiteral("info");
}

NoticeLevel parse(const std::optional<QString> &text)
{
    if (text) {
        // Searching through name() keeps each spelling in one place. A new level must also be
        // added to this list, or its text would be read as info. The comparison is case-sensitive,
        // so "Urgent" gives info too.
        for (NoticeLevel level : {NoticeLevel::info, NoticeLevel::success, NoticeLevel::reminder,
                                  NoticeLevel::warning, NoticeLevel::urgent}) {
            if (name(level) == *text) {
                return level;
            }
        }
    }
    return NoticeLevel::info;
}

} // namespace notice_level

namespace credit_kind {

QString code(CreditKind kind)
{
    // parse() below matches against these codes, so changing one changes what is accepted from the
    // backend.
    switch (kind) {
    case CreditKind::practical:
        break;
    case CreditKind::discussion:
        return QStringLiteral("discussion");
    case CreditKind::interview:
        return QStringLiteral("interview");
    }
    return QStringLiteral("practical");
}

QString pluralLabel(CreditKind kind)
{
    // Capitalised to stand alone as a heading or label; count() lowers it for use after a number.
    switch (kind) {
    case CreditKind::practical:
        break;
    case CreditKind::discussion:
        return QStringLiteral("Group discussions");
    case CreditKind::interview:
        return QStringLiteral("Mock interviews");
    }
    return QStringLiteral("Practical sets");
}

QString singularLabel(CreditKind kind)
{
    switch (kind) {
    case CreditKind::practical:
        break;
    case CreditKind::discussion:
        return QStringLiteral("group discussion");
    case CreditKind::interview:
        return QStringLiteral("mock interview");
    }
    return QStringLiteral("practical set");
}

CreditKind parse(const QString &text)
{
    // Unknown text becomes practical, so a caller cannot tell it from a real "practical". A new
    // kind has to be added to this list as well.
    for (CreditKind kind : {CreditKind::practical, CreditKind::discussion, CreditKind::interview}) {
        if (code(kind) == text) {
            return kind;
        }
    }
    return CreditKind::practical;
}

QString count(CreditKind kind, qint64 n)
{
    // Only exactly 1 takes the singular: 1 gives "1 mock interview", 3 gives "3 mock interviews"
    // and 0 gives "0 mock interviews".
    return QString::number(n) + QLatin1Char(' ') +
           (n == 1 ? singularLabel(kind) : pluralLabel(kind).toLower());
}

} // namespace credit_kind

AppNotice AppNotice::fromJson(const Json &json)
{
    const JsonFields f(json, "AppNotice");
    AppNotice notice;
    notice.id = f.whole("id");
    notice.message = f.text("message");
    // A missing level and an unknown one both end as info, so a new backend level does not stop
    // the notice from being read.
    notice.level = notice_level::parse(f.optText("level"));
    notice.linkLabel = f.optText("link_label");
    notice.linkUrl = f.optText("link_url");
    return notice;
}

HelpVideos HelpVideos::fromJson(const Json &json)
{
    const JsonFields f(json, "HelpVideos");
    HelpVideos help;
    // The keys are data here, not fixed field names. An entry whose value is not a string, or is
    // empty, is skipped, so find() answers none for it just as for a name that was not sent.
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (it.value().is_string() && !it.value().get_ref<const std::string &>().empty()) {
            help.videos.append({QString::fromStdString(it.key()),
                                QString::fromStdString(it.value().get_ref<const std::string &>())});
        }
    }
    return help;
}

std::optional<QString> HelpVideos::find(const QString &name) const
{
    for (const auto &[key, url] : videos) {
        if (key == name) {
            return url;
        }
    }
    return std::nullopt;
}

CatalogPost CatalogPost::fromJson(const Json &json)
{
    const JsonFields f(json, "CatalogPost");
    CatalogPost post;
    post.id = f.whole("id");
    post.slug = f.text("slug");
    post.name = f.text("name");
    post.description = f.textOr("description", QString());
    post.level = f.optText("level");
    post.commission = f.optText("commission");
    post.interviewOnly = f.flagOr("interview_only", false);
    // Must be read after interviewOnly, which sets its default. When has_discussion is missing, an
    // interview-only post gets false and another post gets true.
    post.hasDiscussion = f.flagOr("has_discussion", !post.interviewOnly);
    post.computerTestDate = f.optDay("computer_test_date");
    post.computerTestEndDate = f.optDay("computer_test_end_date");
    post.interviewDate = f.optDay("interview_date");
    post.interviewEndDate = f.optDay("interview_end_date");
    post.discussionDate = f.optDay("discussion_date");
    post.discussionEndDate = f.optDay("discussion_end_date");
    // Stays none when no price is given, which callers can tell apart from a price of 0.
    post.fromPriceNpr = f.optWhole("from_price_npr");
    post.planCount = ranged::wholeOr(f, "plan_count", 0, range::count);
    return post;
}

std::optional<QString> CatalogPost::commissionLabel() const
{
    // Without a commission the result is none rather than a bare suffix. A commission "Bagmati"
    // gives "Bagmati PSC".
    if (!commission) {
        return std::nullopt;
    }
    return *commission + QStringLiteral(" PSC");
}

QString CatalogPost::formatLabel() const
{
    // The interview is part of all four texts; the two flags only decide about the computer test
    // and the group discussion.
    if (interviewOnly) {
        return hasDiscussion ? QStringLiteral("Group discussion and interview only")
                             : QStringLiteral("Interview only");
    }
    return hasDiscussion ? QStringLiteral("Computer test, group discussion and interview")
                         : QStringLiteral("Computer test and interview");
}

std::optional<ExamDateWindow> CatalogPost::computerPhase() const
{
    // The flag wins over the dates: an interview-only post has no computer phase even when test
    // dates were sent.
    if (interviewOnly) {
        return std::nullopt;
    }
    return examWindow(computerTestDate, computerTestEndDate);
}

std::optional<ExamDateWindow> CatalogPost::discussionPhase() const
{
    // Here too the flag decides first, so discussion dates alone do not create a phase.
    if (!hasDiscussion) {
        return std::nullopt;
    }
    return examWindow(discussionDate, discussionEndDate);
}

std::optional<ExamDateWindow> CatalogPost::interviewPhase() const
{
    // No flag is checked, since formatLabel() counts the interview in for every post; only the
    // dates matter.
    return examWindow(interviewDate, interviewEndDate);
}

std::optional<SyllabusLink> SyllabusLink::fromJson(const Json &json)
{
    const JsonFields f(json, "SyllabusLink");
    // Trimmed before parsing, because strict mode does not tolerate stray spaces around the
    // address.
    const QString address = f.textOr("url", QString()).trimmed();
    const QString label = f.textOr("label", QString()).trimmed();
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only an absolute web address with a host part is accepted. A relative path, a mailto link or
    // a file path gives none, and the caller then leaves the entry out.
    if (!url.isValid() || url.authority().isEmpty() ||
        (scheme != QStringLiteral("https") && scheme != QStringLiteral("http"))) {
        return std::nullopt;
    }
    return SyllabusLink{label, url};
}

CatalogYou CatalogYou::fromJson(const Json &json)
{
    const JsonFields f(json, "CatalogYou");
    CatalogYou you;
    you.holding = f.flag("holding");
    (void)f.optTime("expires_at");
    // None and 0 days left stay different values, while the three credit counts below read as 0
    // when missing.
    you.daysLeft = ranged::optWhole(f, "days_left", range::count);
    you.interviews = ranged::wholeOr(f, "interviews", 0, range::count);
    you.practicals = ranged::wholeOr(f, "practicals", 0, range::count);
    you.discussions = ranged::wholeOr(f, "discussions", 0, range::count);
    return you;
}

PlanOffer PlanOffer::fromJson(const Json &json)
{
    const JsonFields f(json, "PlanOffer");
    PlanOffer plan;
    plan.id = f.whole("id");
    plan.name = f.text("name");
    plan.priceNpr = f.whole("price_npr");
    plan.interviews = ranged::wholeOr(f, "interviews", 0, range::count);
    plan.practicals = ranged::wholeOr(f, "practicals", 0, range::count);
    plan.discussions = ranged::wholeOr(f, "discussions", 0, range::count);
    return plan;
}

QString PlanOffer::includes() const
{
    QStringList parts;
    // This array fixes the order of the text, whatever the order in the JSON.
    const std::pair<CreditKind, qint64> counts[] = {{CreditKind::practical, practicals},
                                                    {CreditKind::discussion, discussions},
                                                    {CreditKind::interview, interviews}};
    for (const auto &[kind, n] : counts) {
        // Credits the plan does not contain are left out. With 2 practicals, 0 discussions and 1
        // interview the text is "2 practical sets, 1 mock interview"; with no credits at all it is
        // empty.
        if (n > 0) {
            parts.append(credit_kind::count(kind, n));
        }
    }
    return parts.join(QStringLiteral(", "));
}

TopupOffer TopupOffer::fromJson(const Json &json)
{
    const JsonFields f(json, "TopupOffer");
    TopupOffer offer;
    // The kind must be present as text, but an unknown one is read as practical.
    offer.kind = credit_kind::parse(f.text("kind"));
    offer.priceNpr = f.whole("price_npr");
    offer.minQty = f.wholeOr("min_qty", 1);
    return offer;
}

CatalogPostDetail CatalogPostDetail::fromJson(const Json &json)
{
    CatalogPostDetail detail;
    // Assigns only the base part and leaves the detail's own fields as they are. Problems in the
    // shared fields are therefore reported under CatalogPost.
    static_cast<CatalogPost &>(detail) = CatalogPost::fromJson(json);
    const JsonFields f(json, "CatalogPostDetail");
    detail.minQualification = f.optText("min_qualification");
    detail.jobDetails = f.optText("job_details");
    detail.hasSyllabus = f.flagOr("has_syllabus", false);
    if (const Json *files = f.find("syllabus_files")) {
        // A value of another type fails the whole post, while an absent list leaves syllabusFiles
        // empty.
        if (!files->is_array()) {
            f.fail("syllabus_files",
                   std::string("expected an array, found ") + jsonread::kindName(*files));
        }
        // The one list whose unfit entries are skipped rather than failing the post.
        std::size_t index = 0;
        for (const Json &entry : *files) {
            // Entries that are not objects, and links without an acceptable address, are passed
            // over. A JsonParseError from the link reader is different: it is rethrown with the
            // entry's place added and fails the post.
            if (entry.is_object()) {
                try {
                    if (auto link = SyllabusLink::fromJson(entry)) {
                        detail.syllabusFiles.append(*link);
                    }
                } catch (const JsonParseError &inner) {
                    throw inner.within("CatalogPostDetail",
                                       "syllabus_files[" + std::to_string(index) + "]");
                }
            }
            // Counts skipped entries too, so the error names the position in the list as sent: if
            // entry 0 is skipped and entry 1 throws, the message says syllabus_files[1].
            ++index;
        }
    }
    detail.contents = f.listOr("contents", [](const Json &entry) {
        const JsonFields c(entry, "ContentLine");
        // Only the key is kept, for hasContent() to look up; the label and the detail are read but
        // not stored.
        ContentLine line{c.text("key")};
        (void)c.text("label");
        (void)c.optText("detail");
        return line;
    });
    detail.plans = f.listOr<PlanOffer>("plans");
    detail.topups = f.listOr<TopupOffer>("topups");
    detail.gateways = f.textListOr("gateways");
    detail.you = f.optNested<CatalogYou>("you");
    return detail;
}

bool CatalogPostDetail::hasContent(QStringView key) const
{
    // The key must match exactly, and an empty list gives false.
    return std::any_of(contents.begin(), contents.end(),
                       [key](const ContentLine &line) { return line.key == key; });
}

bool CatalogPostDetail::offers(ServiceKind kind) const
{
    // One typing language is enough for Typing. Discussion needs both the post's flag and a
    // content line, so a leftover "discussion" line does not offer it when the flag is off.
    switch (kind) {
    case ServiceKind::Typing:
        return hasNepaliTyping() || hasEnglishTyping();
    case ServiceKind::Practical:
        return hasContent(u"practical");
    case ServiceKind::Discussion:
        return hasDiscussion && hasContent(u"discussion");
    case ServiceKind::Interview:
        return hasContent(u"interview");
    }
    return false;
}

QList<ServiceKind> CatalogPostDetail::services() const
{
    QList<ServiceKind> out;
    // The result follows the order of kServiceKinds, not the order of the content lines, and holds
    // each kind at most once per place in that list.
    for (ServiceKind kind : kServiceKinds) {
        if (offers(kind)) {
            out.append(kind);
        }
    }
    return out;
}

std::optional<TopupOffer> CatalogPostDetail::topup(CreditKind kind) const
{
    // If a kind is listed twice, the first offer wins.
    for (const TopupOffer &offer : topups) {
        if (offer.kind == kind) {
            return offer;
        }
    }
    return std::nullopt;
}

} // namespace zp
