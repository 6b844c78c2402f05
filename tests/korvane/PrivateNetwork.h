// Gives a test process a network of its own, so that port 2200 there is nobody else's.
#pragma once

#include <QString>

namespace kortest {

// Moves the calling process into a new network namespace with only loopback, up: as root
// directly, otherwise inside a new user namespace as well (which needs the process to have no
// threads yet: call it first thing in main). False, with the reason in `why`, where the system
// does not allow it.
bool EnterPrivateNetwork(QString& why);

// Who listens on a TCP port of this network: "pid 123 (korvane)", "an unknown program", or an
// empty string when nobody does.
QString PortHolder(quint16 port);

} // namespace kortest
