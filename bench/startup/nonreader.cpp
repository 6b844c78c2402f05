// korvane's memory while the other program stops reading: a peer on loopback with a small
// receive window that reads nothing, and our user pasting chat lines of 30 KB (at most 170), as a
// user who wonders why nobody answers might, until the connection is given up. Runs in a network
// namespace of its own (port 2200).
#include "Forms.h"
#include "main.h"
#include "PortMapping.h"
#include "PrivateNetwork.h"

#include <QElapsedTimer>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

long ResidentKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

void Wait(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char** argv) {
    QString why;
    if (!kortest::EnterPrivateNetwork(why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    TPortMapping::SetAllowed(false);
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Korvane"));
    TForm1 form;
    form.show();
    Wait(300);

    const int peer = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 4096;
    ::setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(2200);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(peer, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
        return 1;
    while (!form.InSession())
        Wait(10);
    Wait(300);
    const long idle = ResidentKiB("VmRSS:");
    const QString paste(30000, QLatin1Char('v'));
    int sent = 0, endedAfter = 0;
    for (; sent < 170; ++sent) {
        form.eMessage->insert(paste); // as Ctrl+V puts it there
        form.bSend->click();
        Wait(2);
        if (!form.InSession()) {
            endedAfter = sent + 1; // Send is off from here on
            break;
        }
    }
    Wait(300);
    std::printf("non-reading peer: idle_rss_kib=%ld after_pastes_rss_kib=%ld growth_kib=%ld "
                "given_up_after_pastes=%d\n",
                idle, ResidentKiB("VmRSS:"), ResidentKiB("VmRSS:") - idle, endedAfter);
    ::close(peer);
    return 0;
}
