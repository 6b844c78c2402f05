// The addresses of this computer that a player on the same network types to reach its game.
#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

// One address of a network interface, as far as choosing what to show needs it.
struct TInterfaceAddress {
    QHostAddress Address;
    bool Running = false;   // the interface is up and has a link
    bool Loopback = false;  // the interface only reaches this computer
    bool Temporary = false; // an IPv6 privacy address, replaced every few hours
};

// The addresses worth naming, IPv4 first (the shorter to type, and tried first by the client),
// each once, in the order the interfaces list them: never loopback, link-local (only valid
// on one link, and with a zone no player would type), multicast or unspecified, nothing of an
// interface that is down, and no temporary IPv6 address.
QList<QHostAddress> ReachableAddresses(const QList<TInterfaceAddress>& found);

// The log line for those addresses.
QString LanAddressLine(const QList<QHostAddress>& addresses);

// This computer's interface addresses, from the system.
QList<TInterfaceAddress> LocalInterfaceAddresses();

// The log line for this computer, as it is connected now.
QString LanAddressLine();
