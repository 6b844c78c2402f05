// The socket error numbers the programs log and test, and their texts.
#pragma once

#include "SysUtils.h"

#include <QAbstractSocket>
#include <QString>

// Error numbers in the Winsock style.
enum : int {
    WSAEACCES = 10013,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAENOTSOCK = 10038,
    WSAEDESTADDRREQ = 10039,
    WSAEPROTONOSUPPORT = 10043,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETUNREACH = 10051,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAEHOSTUNREACH = 10065,
    WSAHOST_NOT_FOUND = 11001,
    WSATRY_AGAIN = 11002,
    WSANO_DATA = 11004
};

// The number for a Qt socket error (a timeout is WSAETIMEDOUT) or a system errno, and the text
// for a number.
int WSocketErrorCode(QAbstractSocket::SocketError error);
int WSocketErrnoCode(int systemError);
QString WSocketErrorDesc(int errorCode);

// Throws ESocketException "Error <n> in function <function>: <text>".
[[noreturn]] void ThrowSocketError(const char* function, int errorCode);
