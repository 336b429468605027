#include "features/shell/shell_state.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace zp {

QString sectionName(Section section)
{
    switch (section) {
    case Section::dashboard:
        return QStringLiteral("dashboard");
    case Section::computer:
        return QStringLiteral("computer");
    case Section::interview:
        return QStringLiteral("interview");
    case Section::discussion:
        return QStringLiteral("discussion");
    case Section::explore:
        return QStringLiteral("explore");
    }
    return {};
}

QString computerTabName(ComputerTab tab)
{
    switch (tab) {
    case ComputerTab::english:
        return QStringLiteral("english");
    case ComputerTab::nepali:
        return QStringLiteral("nepali");
    case ComputerTab::practical:
        return QStringLiteral("practical");
    }
    return {};
}

ShellState ShellState::copyWith(std::optional<Section> newSection,
                                std::optional<ComputerTab> newTab,
                                std::optional<std::optional<bool>> newCollapsed) const
{
    ShellState next = *this;
    if (newSection)
        next.section = *newSection;
    if (newTab)
        next.computerTab = *newTab;
    if (newCollapsed)
        next.menuCollapsed = *newCollapsed;
    return next;
}

ShellState ShellController::go(Section section, std::optional<ComputerTab> tab)
{
    setState(state().copyWith(section, tab));
    return state();
}

ShellState ShellController::toggleMenu(bool shownFolded)
{
    setState(state().copyWith(std::nullopt, std::nullopt, std::optional<bool>(!shownFolded)));
    return state();
}

Section shownSection(Section stored, const Dashboard *dashboard)
{
    const PostPackage *active = dashboard ? dashboard->activePost() : nullptr;
    if (dashboard && !active)
        return stored == Section::explore ? Section::explore : Section::dashboard;
    if (stored == Section::computer && active && active->interviewOnly)
        return Section::dashboard;
    return stored;
}

bool isFolded(const ShellState &state, int rowWidth)
{
    if (state.menuCollapsed)
        return *state.menuCollapsed;
    return rowWidth < kFoldBelowWidth;
}

QString initialsOf(const QString &fullName)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList parts = fullName.trimmed().split(space, Qt::SkipEmptyParts);
    QString initials;
    for (qsizetype i = 0; i < parts.size() && i < 2; ++i)
        initials += firstGrapheme(parts[i]);
    return initials;
}

QString firstGrapheme(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return text.left(end > 0 ? end : 1).toUpper();
}

} // namespace zp
