#pragma once

#include "api_fixture.h"

#include <QObject>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace zp::test {

// The client's suites: a fresh development backend for each test with only the practical routes,
// every other answer scripted by the test itself.
class ApiSuite : public QObject {
    Q_OBJECT
protected:
    [[nodiscard]] dev::DevServer &server() { return m_backend->server; }

    std::unique_ptr<ApiBackend> m_backend;

private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_backend = std::make_unique<ApiBackend>(BackendOptions{BackendRoutes::Practical});
    }
    void cleanup() { m_backend.reset(); }
};

} // namespace zp::test
