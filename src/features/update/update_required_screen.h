#pragma once

#include "features/update/update_state.h"

#include <QScrollArea>

class QProgressBar;
class QVBoxLayout;

namespace zp {

class AppButton;
class AppCard;
class PlainLabel;

// The full-window screen shown while the update is mandatory. Built and fed by UpdateGate.
class UpdateRequiredScreen final : public QScrollArea {
    Q_OBJECT
public:
    explicit UpdateRequiredScreen(QWidget *parent = nullptr);
    // Shows the state; its offer is the one the gate found mandatory.
    void setState(const UpdateState &state);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openDownloadPage();
    void install();

    QStringList m_shownNotes;
    PlainLabel *m_paragraph;
    AppCard *m_notesCard;
    QVBoxLayout *m_notesLayout;
    QProgressBar *m_progress;
    PlainLabel *m_error;
    AppButton *m_siteButton;
    AppButton *m_installButton;
};

} // namespace zp
