/*
 * Plain value records for what the catalogue serves, each built from parsed JSON by its own static
 * fromJson. CatalogPost holds what a listing needs, and CatalogPostDetail extends it with plans,
 * top-ups, syllabus links and the reader's own standing. Optional members keep "not given" apart
 * from zero or empty text. The enums travel as text through the functions in their namespaces,
 * whose parse never fails but falls back to a fixed value.
 */
#pragma once

#include "core/format.h"
#include "core/service_kind.h"
#include "data/json_readers.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>

namespace zp {

// Records of the catalogue: its posts with their plans and top-ups, and the notices and help
// links it serves.

enum class NoticeLevel { info, success, reminder, warning, urgent };

namespace notice_level {
// Gives the very text that parse matches, so a changed name must change for both.
[[nodiscard]] QString name(NoticeLevel level);
// The level whose name is exactly this text; info for anything else.
[[nodiscard]] NoticeLevel parse(const std::optional<QString> &name);
} // namespace notice_level

enum class CreditKind { practical, discussion, interview };

namespace credit_kind {
// The text parse accepts. Because parse answers practical for unknown text, a caller that must
// notice an unknown code has to compare the code itself.
[[nodiscard]] QString code(CreditKind kind);
[[nodiscard]] QString pluralLabel(CreditKind kind);
[[nodiscard]] QString singularLabel(CreditKind kind);
// The kind whose code is exactly this text; practical for anything else.
[[nodiscard]] CreditKind parse(const QString &code);
// "2 practical sets", "1 mock interview", "0 group discussions".
[[nodiscard]] QString count(CreditKind kind, qint64 n);
} // namespace credit_kind

struct AppNotice {
    qint64 id = 0;
    QString message;
    NoticeLevel level = NoticeLevel::info;
    std::optional<QString> linkLabel;
    std::optional<QString> linkUrl;

    [[nodiscard]] static AppNotice fromJson(const Json &json);
};

struct HelpVideos {
    // A list of pairs rather than a map keeps the order; nothing in the type stops a name from
    // occurring twice.
    QList<std::pair<QString, QString>> videos; // in the answer's order

    [[nodiscard]] static HelpVideos fromJson(const Json &json);
    [[nodiscard]] std::optional<QString> find(const QString &name) const;
};

struct CatalogPost {
    qint64 id = 0;
    QString slug;
    QString name;
    QString description;
    std::optional<QString> level;
    std::optional<QString> commission;
    bool interviewOnly = false;
    bool hasDiscussion = true;
    // Start and end are separately optional for each phase, so one may be set without the other,
    // and the type does not enforce their order.
    std::optional<QDate> computerTestDate;
    std::optional<QDate> computerTestEndDate;
    std::optional<QDate> interviewDate;
    std::optional<QDate> interviewEndDate;
    std::optional<QDate> discussionDate;
    std::optional<QDate> discussionEndDate;
    // None means no price is known, which is not the same as a price of 0.
    std::optional<qint64> fromPriceNpr;
    qint64 planCount = 0;

    // Compares every member, so a field added later takes part by itself, provided its type can be
    // compared too.
    friend bool operator==(const CatalogPost &, const CatalogPost &) = default;

    [[nodiscard]] static CatalogPost fromJson(const Json &json);
    [[nodiscard]] std::optional<QString> commissionLabel() const;
    [[nodiscard]] QString formatLabel() const;
    [[nodiscard]] std::optional<ExamDateWindow> computerPhase() const;
    [[nodiscard]] std::optional<ExamDateWindow> discussionPhase() const;
    [[nodiscard]] std::optional<ExamDateWindow> interviewPhase() const;
};

struct ContentLine {
    QString key;

    friend bool operator==(const ContentLine &, const ContentLine &) = default;
};

struct SyllabusLink {
    QString label;
    QUrl url;

    friend bool operator==(const SyllabusLink &, const SyllabusLink &) = default;

    // A link, or none when the address is not a web address.
    [[nodiscard]] static std::optional<SyllabusLink> fromJson(const Json &json);
};

struct CatalogYou {
    bool holding = false;
    // None is distinct from 0, so test for a value before treating the days as run out.
    std::optional<qint64> daysLeft;
    qint64 interviews = 0;
    qint64 practicals = 0;
    qint64 discussions = 0;

    friend bool operator==(const CatalogYou &, const CatalogYou &) = default;

    [[nodiscard]] static CatalogYou fromJson(const Json &json);
};

struct PlanOffer {
    qint64 id = 0;
    QString name;
    qint64 priceNpr = 0;
    qint64 interviews = 0;
    qint64 practicals = 0;
    qint64 discussions = 0;

    friend bool operator==(const PlanOffer &, const PlanOffer &) = default;

    [[nodiscard]] static PlanOffer fromJson(const Json &json);
    [[nodiscard]] QString includes() const;
};

struct TopupOffer {
    CreditKind kind = CreditKind::practical;
    qint64 priceNpr = 0;
    qint64 minQty = 1;

    friend bool operator==(const TopupOffer &, const TopupOffer &) = default;

    [[nodiscard]] static TopupOffer fromJson(const Json &json);
};

// Copying one into a plain CatalogPost drops everything declared here. Its fromJson hides the
// base's, so the type named at the call decides which record is read.
struct CatalogPostDetail : CatalogPost {
    std::optional<QString> minQualification;
    std::optional<QString> jobDetails;
    bool hasSyllabus = false;
    QList<SyllabusLink> syllabusFiles;
    QList<ContentLine> contents;
    QList<PlanOffer> plans;
    QList<TopupOffer> topups;
    QStringList gateways;
    std::optional<CatalogYou> you;

    // Compares the CatalogPost part first, then the members here. Against a plain CatalogPost only
    // the base operator fits, and the extra members are ignored.
    friend bool operator==(const CatalogPostDetail &, const CatalogPostDetail &) = default;

    [[nodiscard]] static CatalogPostDetail fromJson(const Json &json);
    [[nodiscard]] bool hasNepaliTyping() const { return hasContent(u"typing-nepali"); }
    [[nodiscard]] bool hasEnglishTyping() const { return hasContent(u"typing-english"); }
    [[nodiscard]] bool offers(ServiceKind kind) const;
    [[nodiscard]] QList<ServiceKind> services() const;
    // Returns a copy, so the result stays usable after this record is gone.
    [[nodiscard]] std::optional<TopupOffer> topup(CreditKind kind) const;

private:
    [[nodiscard]] bool hasContent(QStringView key) const;
};

} // namespace zp
