#include "ui_kit.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace zp;

using namespace zp::test;

namespace {

// A small form: typing a name and pressing the button shows a greeting a moment later.
class Form final : public QWidget {
public:
    Form()
    {
        auto *layout = new QVBoxLayout(this);
        m_name = new QLineEdit(this);
        m_name->setObjectName(QStringLiteral("name-field"));
        m_digits = new QLineEdit(this);
        m_digits->setObjectName(QStringLiteral("digits-field"));
        m_digits->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]*")), m_digits));
        m_go = new QPushButton(QStringLiteral("Greet"), this);
        m_go->setObjectName(QStringLiteral("greet"));
        m_out = new QLabel(this);
        m_out->setObjectName(QStringLiteral("greeting"));
        auto *hidden = new QPushButton(QStringLiteral("Hidden"), this);
        hidden->setObjectName(QStringLiteral("hidden-button"));
        hidden->hide();
        for (QWidget *w : {static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_digits),
                           static_cast<QWidget *>(m_go), static_cast<QWidget *>(m_out),
                           static_cast<QWidget *>(hidden)})
            layout->addWidget(w);
        connect(m_go, &QPushButton::clicked, this, [this] {
            QTimer::singleShot(
                50, this, [this] { m_out->setText(QStringLiteral("Hello, ") + m_name->text()); });
        });
    }
    QLineEdit *m_name;
    QLineEdit *m_digits;
    QPushButton *m_go;
    QLabel *m_out;
};

} // namespace

class TestUiKit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_form = std::make_unique<Form>();
        m_form->resize(320, 200);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanup() { m_form.reset(); }

    void findsOnlyVisibleControls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("visible editor") << QStringLiteral("name-field") << true;
        QTest::newRow("hidden button") << QStringLiteral("hidden-button") << false;
        QTest::newRow("no such name") << QStringLiteral("nothing") << false;
    }
    void findsOnlyVisibleControls()
    {
        QFETCH(QString, name);
        QFETCH(bool, found);
        QCOMPARE(findVisible(name) != nullptr, found);
        QCOMPARE(findVisible(name, m_form.get()) != nullptr, found);
    }

    void controlsOfAHiddenWindowAreNotFound()
    {
        m_form->hide();
        QVERIFY(!findVisible(QStringLiteral("name-field")));
        QVERIFY(!click(QStringLiteral("greet")));
    }

    void typeClickAndWaitForTheResult()
    {
        QVERIFY(typeInto(QStringLiteral("name-field"), QStringLiteral("old text")));
        QVERIFY(typeInto(QStringLiteral("name-field"), QStringLiteral("Sita")));
        QCOMPARE(textOf(QStringLiteral("name-field")), QStringLiteral("Sita"));
        QVERIFY(click(QStringLiteral("greet")));
        QCOMPARE(textOf(QStringLiteral("greeting")), QString());
        QVERIFY(waitUntil(
            [] { return textOf(QStringLiteral("greeting")) == QStringLiteral("Hello, Sita"); }));
        QCOMPARE(textOf(QStringLiteral("greet")), QStringLiteral("Greet"));
    }

    void typingGoesThroughTheValidator()
    {
        QVERIFY(typeInto(QStringLiteral("digits-field"), QStringLiteral("98a12-3")));
        QCOMPARE(textOf(QStringLiteral("digits-field")), QStringLiteral("98123"));
    }

    void disabledControlsRefuseInput()
    {
        m_form->m_go->setEnabled(false);
        m_form->m_name->setEnabled(false);
        QVERIFY(!click(QStringLiteral("greet")));
        QVERIFY(!typeInto(QStringLiteral("name-field"), QStringLiteral("x")));
        QVERIFY(!typeInto(QStringLiteral("greeting"), QStringLiteral("a label is no editor")));
    }

    void waitingGivesUp()
    {
        QVERIFY(!waitUntil([] { return false; }, 100));
        QVERIFY(!waitForVisible(QStringLiteral("hidden-button"), 100));
        QTimer::singleShot(30, m_form.get(), [this] {
            m_form->findChild<QWidget *>(QStringLiteral("hidden-button"))->show();
        });
        QVERIFY(waitForVisible(QStringLiteral("hidden-button")));
    }

    void screenshotIsAPngOfTheWindow()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        qputenv("ZP_SCREENSHOT_DIR", QFile::encodeName(dir.filePath(QStringLiteral("shots"))));
        const QString path = saveScreenshot(m_form.get(), QStringLiteral("form"));
        qunsetenv("ZP_SCREENSHOT_DIR");
        QCOMPARE(path, dir.filePath(QStringLiteral("shots/form.png")));
        const QImage image(path, "PNG");
        QVERIFY(!image.isNull());
        QCOMPARE(image.size() / image.devicePixelRatio(), m_form->size());
    }

private:
    std::unique_ptr<Form> m_form;
};

QTEST_MAIN(TestUiKit)
#include "test_ui_kit.moc"
