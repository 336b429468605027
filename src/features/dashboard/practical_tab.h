#pragma once

#include "data/practical_records.h"
#include "state/async_value.h"

#include <QWidget>

class QVBoxLayout;

namespace zp {

class PackagesList;

// The practical tab: the package list of the dashboard, its spinner or its load error.
class PracticalTab final : public QWidget {
    Q_OBJECT
public:
    explicit PracticalTab(QWidget *parent = nullptr);

private:
    void showDashboard(const zp::AsyncValue<Dashboard> &dashboard);
    void setBody(QWidget *body);

    QVBoxLayout *m_column;
    QWidget *m_body = nullptr;
    PackagesList *m_list = nullptr;
};

} // namespace zp
