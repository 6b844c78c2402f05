// Help menu: the rules page through the desktop's opener, and the about box with its links.
#include "about.h"
#include "Forms.h"
#include "main.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace xqtest;

namespace {

// Stand-ins for xdg-mime and xdg-open on PATH: the first answers with the handler file's text,
// the second records each address it was asked to open.
class FakeDesktop {
public:
    FakeDesktop() {
        QDir d(Dir.path());
        Write(QStringLiteral("xdg-mime"),
              QStringLiteral("#!/bin/sh\n[ -f '%1/handler' ] && /bin/cat '%1/handler'\nexit 0\n")
                  .arg(Dir.path()));
        Write(QStringLiteral("xdg-open"),
              QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1/opened'\n").arg(Dir.path()));
        FOldPath = qgetenv("PATH");
        qputenv("PATH", Dir.path().toLocal8Bit());
    }
    ~FakeDesktop() { qputenv("PATH", FOldPath); }

    void RegisterBrowser() {
        Write(QStringLiteral("handler"), QStringLiteral("firefox.desktop\n"));
    }
    void BreakOpener() { QFile::remove(Dir.filePath(QStringLiteral("xdg-open"))); }

    // The addresses opened so far; the opener runs detached, so wait a moment for it.
    QStringList Opened(int expected) const {
        QStringList lines;
        for (int i = 0; i < 50; ++i) {
            QFile f(Dir.filePath(QStringLiteral("opened")));
            if (f.open(QIODevice::ReadOnly))
                lines = QString::fromLocal8Bit(f.readAll())
                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (lines.size() >= expected)
                break;
            QTest::qWait(20);
        }
        return lines;
    }

    QTemporaryDir Dir;

private:
    void Write(const QString& name, const QString& text) {
        QFile f(Dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toLocal8Bit());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QByteArray FOldPath;
};

} // namespace

class TestHelp : public QObject {
    Q_OBJECT
private slots:
    void rulesPageAddressIsAbsoluteFromAnyFolder();
    void rulesPageError_data();
    void rulesPageError();
    void retryAfterRegisteringOpensThePage();
    void aboutBoxLooksAsDesigned();
    void aboutLinksOpenMailAndPage();
    void aboutMenuShowsTheBoxModally();
};

void TestHelp::rulesPageAddressIsAbsoluteFromAnyFolder() {
    FakeDesktop desk;
    desk.RegisterBrowser();
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    {
        TForm1 form;
        const QString expected =
            QCoreApplication::applicationDirPath() + QStringLiteral("/gamerules/gamerules.html");
        QCOMPARE(form.GoToWeb1->Url, expected);
        QVERIFY(QDir::isAbsolutePath(form.GoToWeb1->Url));
        form.Gamerules1->trigger();
        const QStringList opened = desk.Opened(1);
        QCOMPARE(opened, QStringList{QUrl::fromLocalFile(expected).toString()});
    }
    QDir::setCurrent(before);
}

void TestHelp::rulesPageError_data() {
    QTest::addColumn<bool>("browser");     // a browser is registered for web pages
    QTest::addColumn<bool>("openerWorks"); // xdg-open is there to run
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("text");
    QTest::newRow("no browser, cancelled")
        << false << true << QMessageBox::Cancel << QStringLiteral("Browser not found.");
    QTest::newRow("failing opener")
        << true << false << QMessageBox::Ok << QStringLiteral("Connection failed.");
}

// One error box, answered, and no page opened.
void TestHelp::rulesPageError() {
    QFETCH(bool, browser);
    QFETCH(bool, openerWorks);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, text);
    FakeDesktop desk;
    if (browser)
        desk.RegisterBrowser();
    if (!openerWorks)
        desk.BreakOpener();
    TForm1 form;
    TBoxAnswerer boxes({answer});
    form.Gamerules1->trigger();
    QCOMPARE(boxes.Seen.size(), 1);
    QCOMPARE(boxes.Seen[0].Title, QStringLiteral("Error"));
    QCOMPARE(boxes.Seen[0].Text, text);
    QCOMPARE(boxes.Seen[0].Icon, QMessageBox::Critical);
    QTest::qWait(100);
    QVERIFY(desk.Opened(0).isEmpty());
}

void TestHelp::retryAfterRegisteringOpensThePage() {
    FakeDesktop desk;
    TForm1 form;
    // Retry once with still no browser, then register one while the second box is open.
    TBoxAnswerer answer({QMessageBox::Retry, QMessageBox::Retry});
    answer.WhileOpen = [&](QMessageBox*) {
        if (answer.Seen.size() == 2)
            desk.RegisterBrowser();
    };
    form.Gamerules1->trigger();
    QCOMPARE(answer.Seen.size(), 2);
    QCOMPARE(answer.Seen[1].Text, QStringLiteral("Browser not found."));
    QCOMPARE(desk.Opened(1), QStringList{QUrl::fromLocalFile(form.GoToWeb1->Url).toString()});
}

void TestHelp::aboutBoxLooksAsDesigned() {
    TfAbout about;
    about.show();
    QCOMPARE(about.windowTitle(), QStringLiteral("About Korvane"));
    QCOMPARE(about.size(), QSize(351, 252));
    QCOMPARE(about.Label1->text(), QStringLiteral("Korvane 1.0"));
    QVERIFY(about.Label1->font().bold());
    QCOMPARE(about.Label1->geometry(), QRect(17, 16, 190, 32));
    QVERIFY(about.Label4->text().startsWith(QStringLiteral("E-Mail: ")));
    QVERIFY(about.Label5->text().startsWith(QStringLiteral("URL: ")));
    QVERIFY(about.Label4->text().endsWith(about.GoToWeb1->EMail));
    QVERIFY(about.Label5->text().endsWith(about.GoToWeb1->Url));
    for (QLabel* link : {about.Label4, about.Label5}) {
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
    }
    // Every text fits in its recorded box at this desktop's fonts.
    for (QLabel* l : {about.Label1, about.Label2, about.Label4, about.Label5})
        QVERIFY2(QFontMetrics(l->font()).horizontalAdvance(l->text()) <= l->width(),
                 qPrintable(l->objectName()));
    QTest::mouseClick(about.Button1, Qt::LeftButton);
    QCOMPARE(about.result(), int(QDialog::Accepted));
    QVERIFY(!about.isVisible());
}

void TestHelp::aboutLinksOpenMailAndPage() {
    FakeDesktop desk;
    desk.RegisterBrowser();
    TfAbout about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QTest::mouseClick(about.Label4, Qt::LeftButton);
    QTest::mouseClick(about.Label5, Qt::LeftButton);
    const QStringList opened = desk.Opened(2);
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened[0], QStringLiteral("mailto:") + about.GoToWeb1->EMail);
    QCOMPARE(opened[1], about.GoToWeb1->Url);
}

void TestHelp::aboutMenuShowsTheBoxModally() {
    TForm1 form;
    TfAbout about(&form);
    form.AboutBox = &about;
    form.show();
    bool wasModal = false;
    QTimer::singleShot(50, [&] {
        wasModal = about.isVisible() && about.isModal();
        QTest::mouseClick(about.Button1, Qt::LeftButton);
    });
    form.About1->trigger();
    QVERIFY(wasModal);
    QVERIFY(!about.isVisible());
}

QTEST_MAIN(TestHelp)
#include "test_help.moc"
