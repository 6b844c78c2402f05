#include "Texts.h"

#include <arpa/inet.h>
#include <QCoreApplication>

namespace RouterText {

QString Dotted(in_addr a) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return QString::fromLatin1(text);
}

QString Reach(in_addr external) {
    return QCoreApplication::translate("Router", "Other players can reach you at %1")
        .arg(Dotted(external));
}

QString Private(in_addr external) {
    return QCoreApplication::translate("Router",
                                       "Your router's own address %1 is private or shared (as "
                                       "behind a carrier's NAT): players outside cannot reach you")
        .arg(Dotted(external));
}

QString NoPublicAddress() {
    return QCoreApplication::translate("Router",
                                       "Your router has no public address of its own (as behind a "
                                       "carrier's NAT): players outside cannot reach you");
}

QString NoRouter(int port) {
    return QCoreApplication::translate("Router",
                                       "No router answered: for players outside your network, "
                                       "forward port %1 to this computer by hand")
        .arg(port);
}

QString Silent(int port) {
    return QCoreApplication::translate(
               "Router", "The router answered and then stopped answering: for players outside your "
                         "network, forward port %1 to this computer by hand")
        .arg(port);
}

QString Refused(int port, bool taken) {
    return taken ? QCoreApplication::translate(
                       "Router", "The router refused to forward port %1: another computer uses it")
                       .arg(port)
                 : QCoreApplication::translate("Router", "The router refused to forward port %1")
                       .arg(port);
}

QString ShortLease(int port, unsigned seconds) {
    return QCoreApplication::translate(
               "Router", "The router forwards port %1 for only %2 seconds at a time, too short to "
                         "keep: forward port %1 to this computer by hand")
        .arg(port)
        .arg(seconds);
}

QString ReachAlsoAt(const QString& four, const QString& six) {
    return four + QCoreApplication::translate("Router", " and at ") + six;
}

QString SixOnlyBehindNat(const QString& six) {
    return QCoreApplication::translate(
               "Router", "Other players can reach you at %1 over IPv6 only (your router has no "
                         "public IPv4 address of its own, as behind a carrier's NAT)")
        .arg(six);
}

QString SixOnly(const QString& six, const QString& four) {
    return QCoreApplication::translate(
               "Router", "Other players can reach you at %1 over IPv6 only (IPv4: %2)")
        .arg(six, four);
}

QString PinholeLost(const QString& address) {
    return QCoreApplication::translate("Router",
                                       "The router no longer lets players reach you at %1")
        .arg(address);
}

QString JoinLost(const QString& first, const QString& second) {
    return first + QCoreApplication::translate("Router", "; ") + second;
}

QString NotAsked(int port) {
    return QCoreApplication::translate(
               "Router", "The router was not asked to open the port: for players outside your "
                         "network, forward port %1 to this computer by hand")
        .arg(port);
}

} // namespace RouterText
