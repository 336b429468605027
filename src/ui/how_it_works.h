#pragma once

#include "data/catalog_records.h"
#include "data/list_providers.h" // helpVideosProvider, asked anew at every opening
#include "state/state.h"

#include <QCoroTask>
#include <QUrl>
#include <QWidget>

#include <optional>

class QGridLayout;

namespace zp {

class AppButton;

// The address a help video's button opens: only an absolute web address, so that a text from
// the backend cannot make the shell start a local program or file.
[[nodiscard]] std::optional<QUrl> helpVideoUrl(const std::optional<QString> &text);

// The four services, each with its three steps and, where the backend names one, its video.
class HowItWorksDialog final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTwoColumnsFrom = 640;

    explicit HowItWorksDialog(QWidget *parent = nullptr);
    [[nodiscard]] bool isTwoColumns() const { return m_twoColumns; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildCards();
    void arrange(bool twoColumns);

    HelpVideos m_videos;
    QWidget *m_body = nullptr;
    QWidget *m_cards = nullptr;
    bool m_twoColumns = false;
    bool m_watching = false;
};

// Completes when the dialog closes.
[[nodiscard]] QCoro::Task<void> showHowItWorks(QWidget *context);

// The outline "How it works" button that opens the dialog.
class HowItWorksButton final : public QWidget {
    Q_OBJECT
public:
    explicit HowItWorksButton(QWidget *parent = nullptr);
};

} // namespace zp
