#pragma once

#include "core/service_kind.h"
#include "data/catalog_records.h"
#include "kit/keyboard_scroll.h"

#include <QCoroTask>

#include <optional>

class QPropertyAnimation;
class QVBoxLayout;

namespace zp {

// The post page once the post is there. Owns the page's actions; everything it needs of the
// post is copied, so a later reload replaces it whole.
class PostContent final : public KeyboardScrollArea {
public:
    PostContent(CatalogPostDetail post, QWidget *parent);

private:
    void addHero(QWidget *list);
    void addYouCard(QWidget *list);
    void addPracticeModes(QWidget *list);
    void addPlans(QWidget *list);
    // Back to the shell: every page above the first one goes.
    void popToShell();
    void makeActive();
    void start(ServiceKind kind);
    void openHeld();
    void seePlans();
    void buyLater(std::optional<qint64> planId, std::optional<CreditKind> topup);
    // Signs in on the way when needed; the checkout itself refreshes what a payment changes.
    [[nodiscard]] static QCoro::Task<void> buy(QWidget *context, qint64 postId,
                                               std::optional<qint64> planId,
                                               std::optional<CreditKind> topup);

    CatalogPostDetail m_post;
    bool m_holding;
    QVBoxLayout *m_list;
    QWidget *m_anchor = nullptr;
    QPropertyAnimation *m_scroll = nullptr;
};

} // namespace zp
