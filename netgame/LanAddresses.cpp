#include "LanAddresses.h"

#include <QCoreApplication>
#include <QNetworkInterface>
#include <QStringList>

QList<QHostAddress> ReachableAddresses(const QList<TInterfaceAddress>& found) {
    QList<QHostAddress> v4, v6;
    for (const TInterfaceAddress& a : found) {
        const QHostAddress& ip = a.Address;
        if (!a.Running || a.Loopback || ip.isNull() || ip.isLoopback() || ip.isLinkLocal() ||
            ip.isMulticast() || ip == QHostAddress::AnyIPv4 || ip == QHostAddress::AnyIPv6)
            continue;
        const bool isV4 = ip.protocol() == QAbstractSocket::IPv4Protocol;
        if (!isV4 && a.Temporary)
            continue;
        QList<QHostAddress>& list = isV4 ? v4 : v6;
        if (!list.contains(ip))
            list << ip;
    }
    return v4 + v6;
}

QString LanAddressLine(const QList<QHostAddress>& addresses) {
    if (addresses.isEmpty())
        return QCoreApplication::translate(
            "Korvane", "This computer has no network address that other players could reach");
    QStringList shown;
    for (const QHostAddress& a : addresses)
        shown << a.toString();
    return QCoreApplication::translate("Korvane", "Players on your network connect to %1")
        .arg(shown.join(QCoreApplication::translate("Korvane", " or ")));
}

QList<TInterfaceAddress> LocalInterfaceAddresses() {
    QList<TInterfaceAddress> found;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        const bool running =
            flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
        for (const QNetworkAddressEntry& e : i.addressEntries())
            found << TInterfaceAddress{
                e.ip(), running, flags.testFlag(QNetworkInterface::IsLoopBack), e.isTemporary()};
    }
    return found;
}

QString LanAddressLine() {
    return LanAddressLine(ReachableAddresses(LocalInterfaceAddresses()));
}
