/*
 * Keeps the wording, icon and colour of the services in one table, indexed by the enum's numeric
 * value. The table is a function-local static, so the references serviceInfo() returns stay valid
 * until static objects are destroyed at exit. Names for keys and logs come from a separate switch,
 * so rewording a title leaves them unchanged.
 */
#include "core/service_kind.h"

namespace zp {

namespace {

// Built on first use: QString constants must not be made before main().
const std::array<ServiceKindInfo, 4> &table()
{
    // Rows must stay in the order of ServiceKind, because the enum value is the index: Typing is 0
    // and reads the first row, Interview is 3 and reads the last. Reordering only one side still
    // compiles but shows one service with another's texts.
    static const std::array<ServiceKindInfo, 4> kTable{{
        {QStringLiteral("Real Typing Test"),
         QStringLiteral("Typing"),
         QStringLiteral("Nepali and English, marked word by word like the real exam"),
         QStringLiteral("keyboard_alt"),
         u'\uf028',
         0xFF3B82F6,
         {QStringLiteral("Open Computer test, then English typing or Nepali typing."),
          QStringLiteral("Pick a test and press Start."),
          QStringLiteral(
              "Type the passage. Your speed, accuracy and marks are shown at the end.")}},
        {QStringLiteral("Computer Skill Test"),
         QStringLiteral("Computer test"),
         QStringLiteral("Word, Excel, PowerPoint and Windows tasks on your own screen"),
         QStringLiteral("computer"),
         u'\ue30a',
         0xFF8B5CF6,
         {QStringLiteral("Open Computer test, then Practical sets."),
          QStringLiteral("Choose a set and press Start. Your screen is recorded while you work."),
          QStringLiteral(
              "Finish the tasks. Our system marks each one and shows you what to fix.")}},
        {QStringLiteral("Group Discussion"),
         QStringLiteral("Group discussion"),
         QStringLiteral("Speak up with three other candidates on a current topic"),
         // The packaged font has no groups_2; groups is the same picture.
         QStringLiteral("groups"),
         u'\uf233',
         0xFF14B8A6,
         {QStringLiteral("Open Group discussion and run the system check."),
          QStringLiteral("Take your envelope: the topic and your seat."),
          QStringLiteral(
              "Join the 15-minute discussion. You get marks and feedback on what you said.")}},
        {QStringLiteral("Mock Interview"),
         QStringLiteral("Mock interview"),
         QStringLiteral("A voice interview with a panel, marked answer by answer"),
         QStringLiteral("record_voice_over"),
         u'\ue91f',
         0xFFF97316,
         {QStringLiteral("Open Mock interview and run the system check."),
          QStringLiteral("Choose the language and press Start."),
          QStringLiteral(
              "Answer the panel aloud. Every answer is marked, with feedback at the end.")}},
    }};
    return kTable;
}

} // namespace

const ServiceKindInfo &serviceInfo(ServiceKind kind)
{
    // The kind must be one of the enumerators, since operator[] does not check the index.
    return table()[static_cast<std::size_t>(kind)];
}

QString serviceKindName(ServiceKind kind)
{
    // Without a default label, compilers can warn when a new enumerator has no name here. The
    // empty string below is reached only by a value outside the enum.
    switch (kind) {
    case ServiceKind::Typing:
        return QStringLiteral("typing");
    case ServiceKind::Practical:
        return QStringLiteral("practical");
    case ServiceKind::Discussion:
        return QStringLiteral("discussion");
    case ServiceKind::Interview:
        return QStringLiteral("interview");
    }
    return {};
}

QString serviceKindText(ServiceKind kind)
{
    // Builds on serviceKindName(), so Practical gives "ServiceKind.practical".
    return QStringLiteral("ServiceKind.") + serviceKindName(kind);
}

} // namespace zp
