#pragma once

#include "data/auth.h"
#include "data/catalog_records.h"
#include "state/async_value.h"
#include "state/ref.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QGridLayout;
class QLineEdit;
class QTimer;
class QVBoxLayout;

namespace zp {

class AppButton;
class LazyColumn;
class PlainLabel;

namespace explore {
class FilterMenu;
class SearchBar;
} // namespace explore

// The catalogue of posts, signed in or out: search, commission and level filters, one card per
// post. A card of one of the candidate's own posts makes it the active post and goes to the
// dashboard; any other card opens the post's page. The search and the filters live as long as
// the page does.
class ExplorePage final : public QWidget {
    Q_OBJECT
public:
    explicit ExplorePage(QWidget *parent = nullptr);
    ~ExplorePage() override;

    [[nodiscard]] QString levelFilter() const { return m_levelFilter; }
    [[nodiscard]] QString commissionFilter() const { return m_commissionFilter; }
    // The search text is not empty (trimmed) or a stored filter is set.
    [[nodiscard]] bool isFiltered() const;

private:
    void showCatalogue(const AsyncValue<QList<CatalogPost>> &catalogue);
    void followSession(const AuthState &state);
    void setOwnPosts(QSet<qint64> ids);
    void showOnly(QWidget *shown);
    void revealStep();
    void buildContent();
    void rebuildCards();
    void takeCatalogue(QList<CatalogPost> posts);
    [[nodiscard]] QWidget *makeCard(qint64 postId, QWidget *parent);
    void refresh();
    void clear();
    void openPost(const CatalogPost &post);
    void viewPost(qint64 postId);

    QVBoxLayout *m_column;
    QWidget *m_skeleton = nullptr;
    QWidget *m_error = nullptr;
    QWidget *m_content = nullptr;
    // Parts of the content, updated in place.
    QLineEdit *m_search = nullptr;
    explore::SearchBar *m_searchBar = nullptr;
    explore::FilterMenu *m_pscMenu = nullptr;
    explore::FilterMenu *m_levelMenu = nullptr;
    PlainLabel *m_count = nullptr;
    AppButton *m_clear = nullptr;
    LazyColumn *m_cards = nullptr;
    PlainLabel *m_empty = nullptr;
    QWidget *m_noMatch = nullptr;
    // The steps of the first list's showing still to come.
    enum class Reveal { none, build, polish, show };
    Reveal m_reveal = Reveal::none;
    QTimer *m_revealTimer = nullptr;

    QList<CatalogPost> m_posts;
    // Worked out once per catalogue, so a keystroke only compares texts.
    QStringList m_haystacks;
    QHash<qint64, qsizetype> m_indexOf;
    QStringList m_levels;
    QStringList m_commissions;
    bool m_hasPosts = false;
    QSet<qint64> m_own;
    QString m_levelFilter;
    QString m_commissionFilter;
    Subscription m_dashboard;
};

} // namespace zp
