#include "typing_marks.h"

#include "data/preeti.h"
#include "data/typing_scoring.h"
#include "seed_catalog.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

namespace dev {

namespace {

// The English passages are 200 words and the Nepali ones 150, as the typing tab's heading says.
const char kTypingSets[] = R"([
 {"id": 21, "post_id": 12, "post_name": "Computer Operator", "language": "english",
  "title": "English set 1", "description": "A short office letter.", "time_limit_seconds": 300,
  "max_marks": 2.5, "word_count": 200, "locked": false,
  "paragraphs": [],
  "bands": [{"min": 0, "max": 20, "marks": 0}, {"min": 20, "max": 30, "marks": 1.5},
            {"min": 30, "max": null, "marks": 2.5}]},
 {"id": 22, "post_id": 12, "post_name": "Computer Operator", "language": "nepali",
  "title": "नेपाली सेट १", "description": "", "time_limit_seconds": 300, "max_marks": 2.5,
  "word_count": 150, "locked": false,
  "paragraphs": [],
  "bands": [{"min": 0, "max": 15, "marks": 0}, {"min": 15, "max": null, "marks": 2.5}]},
 {"id": 23, "post_id": 12, "post_name": "Computer Operator", "language": "english",
  "title": "English set 2", "description": "Numbers and dates.", "time_limit_seconds": 300,
  "max_marks": 2.5, "word_count": 200, "locked": true,
  "paragraphs": [],
  "bands": [{"min": 0, "max": 25, "marks": 0}, {"min": 25, "max": null, "marks": 2.5}]},
 {"id": 24, "post_id": 15, "post_name": "Kharidar", "language": "nepali",
  "title": "खरिदार सेट १", "description": "", "time_limit_seconds": 300, "max_marks": 2.5,
  "word_count": 150, "locked": true,
  "paragraphs": [],
  "bands": [{"min": 0, "max": null, "marks": 2.5}]}
])";

// Each passage, one text per paragraph.
const char *const kPassages[][4] = {
    {
        "The office opens at ten in the morning. Please bring your card.",
        "Dear citizen, this letter tells you how to use the services of the ward office "
        "without a long wait. Take a token at the front desk as soon as you arrive, and "
        "sit in the hall until your number is called on the screen. Keep your "
        "citizenship card, a copy of it and two passport size photos ready in one "
        "folder. If you come for a birth, marriage or death record, bring the papers of "
        "the family members named in it.",
        "The staff will check each paper, enter the details into the computer and print "
        "a draft for you to read. Read the draft with care, because a wrong name or "
        "date is hard to change later. When everything is correct, sign the register "
        "and pay the fee at the cash counter. Keep the receipt until the record reaches "
        "you.",
        "Most records are ready on the same day, but some need the signature of the "
        "ward chair. You may also apply online and collect the record later. The office "
        "closes at five in the evening and stays closed on public holidays. Thank you "
        "for your patience and trust.",
    },
    {
        "नेपाल एक सुन्दर देश हो । आत्मनिर्भर र सचेत नागरिकले आफ्ना धेरै काम वडा "
        "कार्यालयबाट गराउँछन् । जन्म, विवाह र मृत्युको दर्ता गर्न वडा कार्यालयमा "
        "जानुपर्छ ।",
        "कार्यालय बिहान दस बजे खुल्छ र बेलुका पाँच बजे बन्द हुन्छ । सेवा लिन आउँदा "
        "नागरिकताको प्रमाणपत्र, त्यसको प्रतिलिपि र दुई प्रति फोटो साथमा ल्याउनुहोस् । "
        "ढोकामा रहेको सहायता कक्षबाट टोकन लिनुहोस् र आफ्नो पालो नआउन्जेल कुर्सीमा "
        "बस्नुहोस् । कर्मचारीले तपाईंका कागज जाँचेर विवरण कम्प्युटरमा राख्नुहुन्छ ।",
        "छापिएको विवरण ध्यान दिएर पढ्नुहोस्, किनभने नाम वा मिति गलत भए पछि सच्याउन "
        "गाह्रो हुन्छ । सबै विवरण ठीक भएपछि रजिस्टरमा सही गर्नुहोस् र नगद काउन्टरमा "
        "दस्तुर तिर्नुहोस् । धेरैजसो सेवा उही दिन पाइन्छ, तर केही कागजमा वडाध्यक्षको "
        "सही चाहिन्छ ।",
        "अहिले धेरै सेवाका लागि अनलाइन निवेदन पनि दिन सकिन्छ । यसले समय र खर्च बचाउँछ । "
        "कुनै गुनासो भए गुनासो पेटिकामा लेखेर राख्नुहोस् वा सूचना अधिकारीलाई भन्नुहोस् "
        "। तपाईंको धैर्य र सहयोगका लागि धन्यवाद ।",
    },
    {
        "Submit the form before 5 March 2027.",
        "The district administration office will accept forms for the new national "
        "identity card from 1 January 2027 to 5 March 2027. Forms are given free at "
        "counter 3 from 10:00 to 15:00, Sunday to Friday. Each form costs nothing, but "
        "a copy of the citizenship card costs 5 rupees at the photocopy desk.",
        "Write your date of birth in the Bikram Sambat calendar, for example "
        "2055/04/12, and your mobile number with all 10 digits, such as 9812345678. "
        "Families of more than 4 members should fill in one form for each person. A "
        "form with a missing signature or photo will be returned within 7 days.",
        "About 1,250 forms arrive every week, so the office has added 2 new counters "
        "and 6 more staff. Citizens above 70 years of age and people with a disability "
        "are served first at counter 1. The cards will be ready in 45 days, and a text "
        "message will tell you the date and the counter where you can collect yours. If "
        "you lose the text message, call 01-4200100 between 10:00 and 16:00, or visit "
        "the office with your receipt number. Keep the receipt until you have the card.",
    },
    {
        "कार्यालय बिहान खुल्छ । खरिदारको काम कार्यालयको दैनिक काममा सहयोग गर्नु हो । "
        "उसले आएका र गएका पत्रको दर्ता चलानी राख्छ, फाइल मिलाउँछ र कार्यालयका सामानको "
        "लगत अद्यावधिक गर्छ ।",
        "हरेक बिहान खरिदारले अघिल्लो दिन आएका पत्र खोलेर दर्ता किताबमा मिति, पठाउने "
        "कार्यालय र विषय लेख्छ । त्यसपछि पत्र सम्बन्धित शाखामा लैजान्छ र बुझेको सही "
        "लिन्छ । कुनै पत्र जरुरी भए त्यसलाई छुट्टै राखेर शाखा प्रमुखलाई तुरुन्त जानकारी "
        "दिन्छ ।",
        "कार्यालयमा नयाँ सामान आउँदा खरिदारले बिल र सामान दुवै जाँच्छ । सामानको नाम, "
        "संख्या र मूल्य जिन्सी किताबमा चढाउँछ । पुरानो वा बिग्रिएको सामान छ भने त्यसको "
        "छुट्टै सूची बनाउँछ । वर्षको अन्त्यमा सबै सामान गनेर किताबसँग मिलाइन्छ ।",
        "यो काम सानो देखिए पनि कार्यालय राम्रोसँग चल्न यसको ठूलो भूमिका छ । इमानदार, "
        "समयमा काम गर्ने र नागरिकसँग नम्र भएर बोल्ने खरिदारले सबैको भरोसा जित्छ । "
        "त्यसैले खरिदारले पनि आफ्नो काम सधैं सफा, छिटो र सही तरिकाले समयमै गर्नुपर्छ ।",
    },
};
const qint64 kPassageSets[] = {21, 22, 23, 24};

} // namespace

Json seedTypingSets()
{
    Json sets = Json::parse(kTypingSets);
    for (Json &set : sets) {
        for (std::size_t i = 0; i < std::size(kPassageSets); ++i) {
            if (set.at("id").get<qint64>() == kPassageSets[i]) {
                for (const char *paragraph : kPassages[i])
                    set["paragraphs"].push_back(paragraph);
            }
        }
    }
    return sets;
}

namespace {

double rounded(double value)
{
    return std::round(value * 10.0) / 10.0;
}

} // namespace

Json seedTypingAttempts(const Json &sets, const QDateTime &now)
{
    // The seeded candidate ran out of time 123 words into English set 1, with one slip.
    const Json *set = nullptr;
    for (const Json &s : sets)
        if (s.at("id").get<qint64>() == 21)
            set = &s;
    if (!set)
        return Json::array();
    QStringList words;
    for (const Json &p : set->at("paragraphs"))
        words << QString::fromStdString(p.get<std::string>())
                     .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    words = words.mid(0, 123);
    words[1] = QStringLiteral("ofice");
    const QDateTime at(now.toUTC().date().addDays(-6), QTime(9, 30), Qt::UTC);
    Json attempt{{"id", 401}, {"user_id", 1}};
    attempt.update(markTyping(*set, words.join(QLatin1Char(' ')), 300, Json::object(), at));
    return Json::array({attempt});
}

// Marks typed text against the set's paragraphs and its bands of speed, with the client's own
// final reading, so the result agrees with the live panel: a missing word costs that word only.
// Nepali typed in Preeti keys is marked as the Unicode it stands for, as the real backend does;
// a word the keys drew apart carries the invisible separator and never matches.
Json markTyping(const Json &set, const QString &typed, qint64 seconds, const Json &integrity,
                const QDateTime &at)
{
    QStringList paragraphs;
    for (const Json &p : set.at("paragraphs"))
        paragraphs << QString::fromStdString(p.get<std::string>());
    const bool preeti =
        set.at("language").get<std::string>() == "nepali" && zp::looksLikePreeti(typed);
    const zp::TypingReading reading = zp::readTyping(
        paragraphs.join(QLatin1Char('\n')), preeti ? zp::preetiToUnicode(typed) : typed, false);
    constexpr char16_t kDrawnApart = 0x2063;

    Json diff = Json::array();
    for (const zp::TypingDiffWord &w : reading.diff) {
        std::optional<QString> shown = w.typed;
        if (shown)
            shown->remove(QChar(kDrawnApart));
        Json word{{"op", w.op.toStdString()},
                  {"typed", textOrNull(shown)},
                  {"expected", textOrNull(w.expected)}};
        if (w.op == QStringLiteral("wrong"))
            word["hint"] = w.hint ? "drawn_apart" : w.expected ? "spelling" : "extra word";
        diff.push_back(word);
    }
    const qint64 total = reading.typedWords;
    const qint64 correct = reading.correctWords;
    const qint64 unreached =
        std::count_if(reading.states.cbegin(), reading.states.cend(), [](zp::WordState state) {
            return state == zp::WordState::untouched || state == zp::WordState::current;
        });
    // Over the test's length, as the result's table reads: stopping early saves no minutes.
    const double minutes =
        double(std::max<qint64>(set.at("time_limit_seconds").get<qint64>(), 1)) / 60.0;
    const double wpm = rounded(double(correct) / minutes);

    const Json &bands = set.at("bands");
    qint64 bandIndex = 0;
    double tableMarks = 0.0;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const Json &band = bands[i];
        const bool above = wpm >= band.at("min").get<double>();
        const bool below = band.at("max").is_null() || wpm < band.at("max").get<double>();
        if (above && below) {
            bandIndex = qint64(i);
            tableMarks = band.at("marks").get<double>();
        }
    }

    Json flags = Json::array();
    Json notes = Json::array();
    if (integrity.value("pasted_events", qint64(0)) > 0) {
        flags.push_back("pasted");
        notes.push_back("Text was pasted; the attempt is flagged for review.");
    }
    if (integrity.value("focus_lost", qint64(0)) > 0)
        notes.push_back("The typing window lost focus during the test.");
    if (unreached > 0)
        notes.push_back(unreached == 1 ? std::string("1 word was not reached.")
                                       : std::to_string(unreached) + " words were not reached.");

    // A flagged attempt keeps what the table would give, but is given nothing.
    const bool flagged = !flags.empty();
    return Json{{"set_id", set.at("id")},
                {"set_title", set.at("title")},
                {"language", set.at("language")},
                {"marks", flagged ? 0.0 : tableMarks},
                {"max_marks", set.at("max_marks")},
                {"correct_wpm", wpm},
                {"total_words", total},
                {"wrong_words", total - correct},
                {"flagged", flagged},
                {"created_at", timeText(at).toStdString()},
                {"time_taken_seconds", seconds},
                {"time_limit_seconds", set.at("time_limit_seconds")},
                {"correct_words", correct},
                {"unreached_words", unreached},
                {"table_marks", tableMarks},
                {"flags", flags},
                {"notes", notes},
                {"bands", bands},
                {"band_index", bandIndex},
                {"diff", diff},
                {"typed_text", typed.toStdString()},
                {"typed_encoding", preeti ? Json("preeti") : Json(nullptr)}};
}

} // namespace dev
