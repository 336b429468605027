#pragma once

#include "features/typing/typing_controller.h"
#include "kit/widgets/plain_label.h"

#include <QWidget>

#include <QCoroTask>

#include <functional>

class QVBoxLayout;

namespace zp {

// Before a typing test starts: what it is, how it runs, its rules and marking, the Nepali
// typing style, the printable paper, why the last start failed, and "Start test".
class TypingIntroView final : public QWidget {
    Q_OBJECT
public:
    // Opens the system's language settings; throws OpenError when they did not open.
    using OpenSettings = std::function<QCoro::Task<void>()>;

    // `openSettings` opens the language settings; by default the system's own.
    TypingIntroView(TypingController &controller, std::function<void()> onBack,
                    OpenSettings openSettings = {}, QWidget *parent = nullptr);

    // Shows the controller's present style and problem.
    void refresh();

private:
    // The way back, the title with the printable paper, the facts and the description.
    void addHeader(QVBoxLayout *column, QWidget *content);
    [[nodiscard]] QWidget *rulesCard(bool nepali, QWidget *content);
    [[nodiscard]] QWidget *nepaliCard(QWidget *content);
    [[nodiscard]] QWidget *startBar();

    TypingController &m_controller;
    std::function<void()> m_onBack;
    OpenSettings m_openSettings;
    PlainLabel *m_settingsProblem = nullptr;
    PlainLabel *m_languageRule = nullptr;
    class StyleTile *m_unicodeTile = nullptr;
    class StyleTile *m_preetiTile = nullptr;
    QWidget *m_preetiHelp = nullptr;
    QWidget *m_unicodeHelp = nullptr;
    QWidget *m_settingsButton = nullptr;
    QWidget *m_problem = nullptr;
    PlainLabel *m_problemText = nullptr;
    QWidget *m_timerLine = nullptr;
};

} // namespace zp
