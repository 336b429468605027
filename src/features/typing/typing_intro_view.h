#pragma once

#include "core/widgets/plain_label.h"
#include "features/typing/typing_controller.h"

#include <QUrl>
#include <QWidget>

#include <functional>

namespace zp {

// Before a typing test starts: what it is, how it runs, its rules and marking, the Nepali
// typing style, the printable paper, why the last start failed, and "Start test".
class TypingIntroView final : public QWidget {
    Q_OBJECT
public:
    using OpenUrl = std::function<void(const QUrl &)>;

    // `openUrl` opens the language settings; by default the system opener, whose refusal is
    // logged.
    TypingIntroView(TypingController &controller, std::function<void()> onBack,
                    OpenUrl openUrl = {}, QWidget *parent = nullptr);

    // Shows the controller's present style and problem.
    void refresh();

private:
    TypingController &m_controller;
    std::function<void()> m_onBack;
    OpenUrl m_openUrl;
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
