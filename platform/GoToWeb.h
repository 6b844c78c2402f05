// TGoToWeb: opens a web page or a new mail in the desktop's registered programs.
#pragma once

#include <QObject>
#include <QString>

class TGoToWeb : public QObject {
public:
    explicit TGoToWeb(QObject* owner = nullptr) : QObject(owner) {}

    QString Url;
    QString EMail;

    // True when the desktop has a program registered for web pages.
    bool BrowserRegistered() const;
    // Start the desktop's URL opener on Url (a local file or a web address).
    bool OpenPage() const;
    // Start it on a mailto: address made from EMail.
    bool OpenMail() const;

private:
    static bool Open(const QString& url);
};
