// The about box of korvane: name, version, rights and licence, and the author's mail and web links.
#pragma once

#include "GoToWeb.h"
#include "ui_about.h"

#include <QDialog>

class TfAbout : public QDialog, public Ui::TfAbout {
    Q_OBJECT
public:
    explicit TfAbout(QWidget* parent = nullptr);

    TGoToWeb* GoToWeb1;

    void Label4Click();
    void Label5Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Opens the page (or the mail) of Link, asking again while no browser is registered; shared by the
// main window's Game rules item and the about box.
void OpenLink(QWidget* parent, const TGoToWeb& Link, bool mail);
