#include "core/links.h"

#include <QTest>

using namespace zp;

class TestLinks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void split_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("links");
        QTest::newRow("no links, tidied")
            << QStringLiteral("  Results  are\tout ,see below .  ")
            << QStringLiteral("Results are out,see below.") << QStringList();
        QTest::newRow("newlines are kept")
            << QStringLiteral("Line one\n\nLine two") << QStringLiteral("Line one\n\nLine two")
            << QStringList();
        QTest::newRow("notice lead-in before a link and full stop")
            << QStringLiteral("Read the exam dates Notice: https://psc.gov.np/notice/12.")
            << QStringLiteral("Read the exam dates.")
            << QStringList{QStringLiteral("https://psc.gov.np/notice/12")};
        QTest::newRow("closing bracket and full stop stay in the text")
            << QStringLiteral("(see https://example.com/a).") << QStringLiteral("(see ).")
            << QStringList{QStringLiteral("https://example.com/a")};
        QTest::newRow("every trailing mark of the run is cut")
            << QStringLiteral("Go to https://example.com/x],;: now")
            << QStringLiteral("Go to ],;: now")
            << QStringList{QStringLiteral("https://example.com/x")};
        QTest::newRow("source with a hyphen is a lead-in")
            << QStringLiteral("Apply today. Source - https://example.com/apply")
            << QStringLiteral("Apply today.")
            << QStringList{QStringLiteral("https://example.com/apply")};
        QTest::newRow("lead-in with an en dash and no spaces")
            << QStringLiteral("Read link\u2013https://example.com") << QStringLiteral("Read")
            << QStringList{QStringLiteral("https://example.com")};
        QTest::newRow("full-width colon and upper-case URL")
            << QStringLiteral("Read URL\uFF1A https://example.com") << QStringLiteral("Read")
            << QStringList{QStringLiteral("https://example.com")};
        QTest::newRow("Nepali lead-in")
            << QStringLiteral(
                   "\u0928\u092F\u093E\u0901 \u0938\u0942\u091A\u0928\u093E: https://psc.gov.np")
            << QStringLiteral("\u0928\u092F\u093E\u0901")
            << QStringList{QStringLiteral("https://psc.gov.np")};
        QTest::newRow("other word before a link stays")
            << QStringLiteral("Details https://example.com") << QStringLiteral("Details")
            << QStringList{QStringLiteral("https://example.com")};
        QTest::newRow("lead-in word inside a longer word stays")
            << QStringLiteral("Use the backlink https://example.com")
            << QStringLiteral("Use the backlink")
            << QStringList{QStringLiteral("https://example.com")};
        QTest::newRow("only one lead-in is removed")
            << QStringLiteral("notice notice: https://example.com") << QStringLiteral("notice")
            << QStringList{QStringLiteral("https://example.com")};
        QTest::newRow("lead-in not right before the link stays")
            << QStringLiteral("Notice: see https://example.com") << QStringLiteral("Notice: see")
            << QStringList{QStringLiteral("https://example.com")};
        QTest::newRow("two links in a row")
            << QStringLiteral("See https://a.example.com https://b.example.com now")
            << QStringLiteral("See now")
            << QStringList{QStringLiteral("https://a.example.com"),
                           QStringLiteral("https://b.example.com")};
        QTest::newRow("case-insensitive scheme")
            << QStringLiteral("Open HTTP://Example.com/Path") << QStringLiteral("Open")
            << QStringList{QStringLiteral("http://example.com/Path")};
        QTest::newRow("link without a host is dropped from both")
            << QStringLiteral("Broken http:///nothing here") << QStringLiteral("Broken here")
            << QStringList();
        QTest::newRow("link ends at quotes and angle brackets")
            << QStringLiteral("<a href=\"https://example.com/q\">x</a>")
            << QStringLiteral("<a href=\"\">x</a>")
            << QStringList{QStringLiteral("https://example.com/q")};
        QTest::newRow("space before comma after a link goes")
            << QStringLiteral("Visit https://example.com , then apply")
            << QStringLiteral("Visit, then apply")
            << QStringList{QStringLiteral("https://example.com")};
        QTest::newRow("only a link") << QStringLiteral("https://example.com") << QString()
                                     << QStringList{QStringLiteral("https://example.com")};
        QTest::newRow("empty") << QString() << QString() << QStringList();
    }
    void split()
    {
        QFETCH(QString, input);
        QFETCH(QString, text);
        QFETCH(QStringList, links);
        const LinkedText result = splitLinks(input);
        QCOMPARE(result.text, text);
        QStringList got;
        for (const QUrl &url : result.links)
            got << url.toString();
        QCOMPARE(got, links);
    }

    void host_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("host");
        QTest::newRow("www is stripped")
            << QStringLiteral("https://www.psc.gov.np/a") << QStringLiteral("psc.gov.np");
        QTest::newRow("plain host")
            << QStringLiteral("https://psc.gov.np") << QStringLiteral("psc.gov.np");
        QTest::newRow("www only at the start") << QStringLiteral("https://old.www.example.com")
                                               << QStringLiteral("old.www.example.com");
        QTest::newRow("upper case www")
            << QStringLiteral("https://WWW.Example.com") << QStringLiteral("example.com");
        QTest::newRow("no host") << QStringLiteral("mailto:someone@example.com") << QString();
    }
    void host()
    {
        QFETCH(QString, uri);
        QFETCH(QString, host);
        QCOMPARE(linkHost(QUrl(uri)), host);
    }
};

QTEST_GUILESS_MAIN(TestLinks)
#include "test_links.moc"
