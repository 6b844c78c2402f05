// The last act of a connection we have closed: what was still to send goes out, without holding
// the connection object up.
#pragma once

#include <QByteArray>

// Takes over `fd`, a live connection whose host has closed it, and hands over `unsent` for at
// most LingerTime; at most MaxLingering do so at once, beyond that one is cut at once.
// `peerFinished`: the peer has sent its last byte already.
void LingerAfterClose(int fd, QByteArray unsent, bool peerFinished);

inline constexpr int MaxLingering = 16;
inline constexpr int LingerTime = 2000; // ms
