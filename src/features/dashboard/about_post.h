#pragma once

#include "data/practical_records.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <utility>

namespace zp {

// The facts of the active post, as (label, value).
[[nodiscard]] QList<std::pair<QString, QString>> aboutFacts(const PostPackage &post);

// "About this post": the minimum qualification and the job; takes no space without either.
class AboutPost final : public QWidget {
    Q_OBJECT
public:
    explicit AboutPost(const PostPackage &post, QWidget *parent = nullptr);
};

} // namespace zp
