#include "Texts.h"

#include <arpa/inet.h>

namespace RouterText {

QString Dotted(in_addr a) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return QString::fromLatin1(text);
}

QString Reach(in_addr external) {
    return QStringLiteral("Other players can reach you at ") + Dotted(external);
}

QString Private(in_addr external) {
    return QStringLiteral("Your router's own address %1 is private or shared (as behind a "
                          "carrier's NAT): players outside cannot reach you")
        .arg(Dotted(external));
}

QString NoPublicAddress() {
    return QStringLiteral("Your router has no public address of its own (as behind a carrier's "
                          "NAT): players outside cannot reach you");
}

QString NoRouter(int port) {
    return QStringLiteral("No router answered: for players outside your network, forward port %1 "
                          "to this computer by hand")
        .arg(port);
}

QString Silent(int port) {
    return QStringLiteral("The router answered and then stopped answering: for players outside "
                          "your network, forward port %1 to this computer by hand")
        .arg(port);
}

QString Refused(int port, bool taken) {
    return taken ? QStringLiteral("The router refused to forward port %1: another computer "
                                  "uses it")
                       .arg(port)
                 : QStringLiteral("The router refused to forward port %1").arg(port);
}

QString ShortLease(int port, unsigned seconds) {
    return QStringLiteral("The router forwards port %1 for only %2 seconds at a time, too short "
                          "to keep: forward port %1 to this computer by hand")
        .arg(port)
        .arg(seconds);
}

QString ReachAlsoAt(const QString& four, const QString& six) {
    return four + QStringLiteral(" and at ") + six;
}

QString SixOnlyBehindNat(const QString& six) {
    return QStringLiteral("Other players can reach you at %1 over IPv6 only (your router has "
                          "no public IPv4 address of its own, as behind a carrier's NAT)")
        .arg(six);
}

QString SixOnly(const QString& six, const QString& four) {
    return QStringLiteral("Other players can reach you at %1 over IPv6 only (IPv4: %2)")
        .arg(six, four);
}

QString PinholeLost(const QString& address) {
    return QStringLiteral("The router no longer lets players reach you at %1").arg(address);
}

QString JoinLost(const QString& first, const QString& second) {
    return first + QStringLiteral("; ") + second;
}

QString NotAsked(int port) {
    return QStringLiteral("The router was not asked to open the port: for players outside your "
                          "network, forward port %1 to this computer by hand")
        .arg(port);
}

} // namespace RouterText
