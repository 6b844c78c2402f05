// Lets the desktop session's end, a shutdown or Ctrl+C in a terminal end a program the way its
// Exit menu does, so that what it holds outside the process (the router's port mapping) goes too.
#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP end the application's event loops, nested ones (a modal box)
// included; main() then unwinds as after Exit. The handler only writes to a pipe: the work is
// done on the GUI thread.
class TQuitOnSignals : public QObject {
    Q_OBJECT
public:
    explicit TQuitOnSignals(QObject* parent = nullptr);
    ~TQuitOnSignals() override;

private:
    QSocketNotifier* FNotifier = nullptr;
};
