#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

namespace zp {

class ApiClient;

// One QR code of the transfer instructions, fetched from the backend without the session's
// token; its label stands in for it when it cannot be had.
class QrImage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 180;
    static constexpr int kMargin = 6;

    QrImage(const QString &label, std::optional<QUrl> address, std::shared_ptr<ApiClient> api,
            QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {kSide, kSide}; }
    [[nodiscard]] bool isLoaded() const { return !m_image.isNull(); }
    [[nodiscard]] bool hasFailed() const { return m_failed; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] static QCoro::Task<void> load(QPointer<QrImage> self,
                                                std::shared_ptr<ApiClient> api, QUrl address);
    void show(const QByteArray &bytes);

    QString m_label;
    QImage m_image;
    bool m_failed = false;
};

} // namespace zp
