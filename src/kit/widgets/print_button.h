#pragma once

#include "kit/widgets/app_button.h"

#include <QCoroTask>

#include <functional>

namespace zp {

// The outline "print" button of a paper: writes the paper and opens it in the browser. It is
// never disabled or busy; a failure shows "Could not open the paper: <error>" in the window's
// snack bar.
class PrintButton : public AppButton {
    Q_OBJECT
public:
    // Writes `html` as the paper `fileName` and opens it; throws std::exception on failure.
    using ShowPaper = std::function<QCoro::Task<void>(QString fileName, QString html)>;
    using BuildHtml = std::function<QString()>;

    PrintButton(QString fileName, BuildHtml buildHtml, const QString &label, ShowPaper showPaper,
                QWidget *parent = nullptr);

    // Resolves when the last print started by a press has finished (tests).
    [[nodiscard]] QCoro::Task<void> print();

Q_SIGNALS:
    void printFinished(bool ok);

private:
    QString m_fileName;
    BuildHtml m_buildHtml;
    ShowPaper m_showPaper;
};

} // namespace zp
