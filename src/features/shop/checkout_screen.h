#pragma once

#include "core/built_from.h"
#include "data/catalog_records.h"
#include "features/shop/checkout_state.h"
#include "kit/navigation/page.h"
#include "state/async_value.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>
#include <tuple>

class QVBoxLayout;

namespace zp {

class AppButton;
class CheckoutController;
class Container;
class PlainLabel;
struct CheckoutActions;

// Buying a plan of a post or topping up its credits, through to the paid card. The post comes
// from catalogPostProvider; a reload after the purchase keeps the page as it is.
class CheckoutScreen final : public Page {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 640;

    // On the container of `context`'s window, which outlives the screen.
    CheckoutScreen(const QWidget *context, qint64 postId, std::optional<qint64> planId,
                   std::optional<CreditKind> topup, QWidget *parent = nullptr);
    ~CheckoutScreen() override;

    [[nodiscard]] qint64 postId() const { return m_postId; }
    [[nodiscard]] std::optional<qint64> planId() const { return m_planId; }
    [[nodiscard]] std::optional<CreditKind> topup() const { return m_topup; }
    // Null until the page is first shown.
    [[nodiscard]] CheckoutController *controller() const { return m_controller; }

    // What a failed load of the post says.
    [[nodiscard]] static QString loadErrorText(const std::exception_ptr &error);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void start();
    void showPost(const AsyncValue<CatalogPostDetail> &post);
    void setBody(QWidget *body);
    void buildContent();
    void refresh();
    [[nodiscard]] CheckoutActions actions();
    [[nodiscard]] QCoro::Task<void> goBack();
    void startPractising();

    Container &m_container;
    qint64 m_postId;
    std::optional<qint64> m_planId;
    std::optional<CreditKind> m_topup;
    CheckoutController *m_controller = nullptr;
    QVBoxLayout *m_outer = nullptr;
    QWidget *m_body = nullptr;
    // The page with the post, and the view below its heading.
    QVBoxLayout *m_column = nullptr;
    AppButton *m_back = nullptr;
    PlainLabel *m_heading = nullptr;
    QWidget *m_view = nullptr;
    // What that view was made from: its kind, and for the form the post. A reload that brings
    // the same post keeps the form, with the candidate's focus in it.
    BuiltFrom<std::tuple<CheckoutView, std::optional<CatalogPostDetail>>> m_viewFrom;
};

} // namespace zp
