// Every line the router's worker writes to the user's log, in one place.
#pragma once

#include <QString>

#include <netinet/in.h>

namespace RouterText {

QString Dotted(in_addr a);

QString Reach(in_addr external);
QString Private(in_addr external);
QString NoPublicAddress();
QString NoRouter(int port);
// A gateway answered the search and then went quiet before it could be asked for the port.
QString Silent(int port);
QString Refused(int port, bool taken);
QString ShortLease(int port, unsigned seconds);
QString ReachAlsoAt(const QString& four, const QString& six);
QString SixOnlyBehindNat(const QString& six);
QString SixOnly(const QString& six, const QString& four);
QString PinholeLost(const QString& address);
QString JoinLost(const QString& first, const QString& second);
QString NotAsked(int port);

} // namespace RouterText
