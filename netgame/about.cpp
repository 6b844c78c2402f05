#include "about.h"

#include "Forms.h"
#include "WindowFrame.h"
#include <QCoreApplication>

#include <QMouseEvent>

TfAbout::TfAbout(QWidget* parent) : QDialog(parent), GoToWeb1(new TGoToWeb(this)) {
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(DesignFont(QStringLiteral("MS Sans Serif"), 13));
    Label1->setFont(DesignFont(QStringLiteral("Arial"), 27, true));
    Label2->setFont(DesignFont(QStringLiteral("Arial"), 15, true));
    for (QLabel* link : {Label4, Label5}) {
        link->setFont(DesignFont(QStringLiteral("MS Sans Serif"), 13));
        link->setStyleSheet(QStringLiteral("color: blue"));
        link->installEventFilter(this);
    }
    GoToWeb1->EMail = QStringLiteral("korvane@example.org");
    GoToWeb1->Url = QStringLiteral("https://korvane.example.org/");
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(351, 252);
    HoldFixedFrame(*this); // a dialog's frame, title and close only, on every desktop
}

bool TfAbout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Label4) {
            Label4Click();
            return true;
        }
        if (watched == Label5) {
            Label5Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfAbout::Label4Click() {
    OpenLink(this, *GoToWeb1, true);
}
void TfAbout::Label5Click() {
    OpenLink(this, *GoToWeb1, false);
}

void OpenLink(QWidget* parent, const TGoToWeb& Link, bool mail) {
    while (!Link.BrowserRegistered()) {
        if (MessageDlg(parent, QCoreApplication::translate("Korvane", "Error"),
                       QCoreApplication::translate("Korvane", "Browser not found."), mtError,
                       QMessageBox::Retry | QMessageBox::Cancel) != mrRetry)
            return;
    }
    const bool opened = mail ? Link.OpenMail() : Link.OpenPage();
    if (!opened)
        MessageDlg(parent, QCoreApplication::translate("Korvane", "Error"),
                   QCoreApplication::translate("Korvane", "Connection failed."), mtError,
                   QMessageBox::Ok);
}
