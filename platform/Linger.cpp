// Closing with unread bytes would reset the connection, and a reset can throw away the last line
// the peer has not read yet (the busy line to a refused caller is exactly that). So a closed
// connection hands over what was still to send, then a FIN, and reads and drops what the peer
// still sends until the peer closes too or LingerTime runs out. A peer that has finished sending
// is not read from at all: its end of stream says nothing about whether it has read ours.
#include "Linger.h"

#include "SocketSystem.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

using namespace sockets;

namespace {

constexpr int DrainAtOnce = 64 * 1024; // what a connection cut at once still reads away

class TLinger final : public QObject {
public:
    TLinger(int fd, QByteArray out, bool peerFinished, QObject* home)
        : QObject(home), FFd(fd), FOut(std::move(out)), FPeerFinished(peerFinished),
          FRead(fd, QSocketNotifier::Read), FWrite(fd, QSocketNotifier::Write) {
        connect(&FRead, &QSocketNotifier::activated, this, [this] { Drain(); });
        connect(&FWrite, &QSocketNotifier::activated, this, [this] { Flush(); });
        QTimer::singleShot(LingerTime, this, [this] { Finish(); });
        Flush();
    }
    ~TLinger() override {
        FRead.setEnabled(false);
        FWrite.setEnabled(false);
        ::close(FFd);
    }

private:
    void Drain() {
        switch (DrainSome(FFd, DrainAtOnce)) {
        case TDrain::More:
            break;
        case TDrain::PeerFinished:
            FPeerFinished = true;
            Update();
            break;
        case TDrain::Broken:
            Finish();
            break;
        }
    }
    void Flush() {
        int error = 0;
        if (!SendSome(FFd, FOut, FPos, error)) {
            Finish();
            return;
        }
        if (FPos == FOut.size() && !FShut) {
            // All of it is the system's now; it delivers it after we close, too.
            ::shutdown(FFd, SHUT_WR);
            FShut = true;
        }
        Update();
    }
    void Update() {
        if (FShut && FPeerFinished) {
            Finish(); // nothing more to send, nothing more to come: a clean close
            return;
        }
        FWrite.setEnabled(!FShut);
        FRead.setEnabled(!FPeerFinished);
    }
    void Finish() {
        FRead.setEnabled(false);
        FWrite.setEnabled(false);
        deleteLater();
    }

    int FFd;
    QByteArray FOut;
    qsizetype FPos = 0;
    bool FShut = false; // everything handed to the system and our FIN sent
    bool FPeerFinished;
    QSocketNotifier FRead;
    QSocketNotifier FWrite;
};

// Too many are lingering already: what fits goes out, then the connection is closed at once.
void CutAtOnce(int fd, const QByteArray& out) {
    qsizetype pos = 0;
    int error = 0;
    SendSome(fd, out, pos, error);
    ::shutdown(fd, SHUT_WR);
    DrainSome(fd, DrainAtOnce);
    ::close(fd);
}

// The lingering connections live here, beyond their connection object, until they finish or the
// application object goes.
QObject* LingerHome() {
    static QPointer<QObject> home;
    if (!home && QCoreApplication::instance())
        home = new QObject(QCoreApplication::instance());
    return home;
}

} // namespace

void LingerAfterClose(int fd, QByteArray unsent, bool peerFinished) {
    QObject* home = LingerHome();
    if (!home || home->children().size() >= MaxLingering)
        CutAtOnce(fd, unsent);
    else
        new TLinger(fd, std::move(unsent), peerFinished, home);
}
