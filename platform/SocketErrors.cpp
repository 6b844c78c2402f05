#include "SocketErrors.h"

#include <cerrno>
#include <QCoreApplication>

int WSocketErrorCode(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return WSAECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError:
        return WSAECONNRESET;
    case QAbstractSocket::HostNotFoundError:
        return WSAHOST_NOT_FOUND;
    case QAbstractSocket::SocketAccessError:
        return WSAEACCES;
    case QAbstractSocket::SocketResourceError:
        return WSAENOBUFS;
    case QAbstractSocket::SocketTimeoutError:
        return WSAETIMEDOUT;
    case QAbstractSocket::NetworkError:
        return WSAENETUNREACH;
    case QAbstractSocket::AddressInUseError:
        return WSAEADDRINUSE;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return WSAEADDRNOTAVAIL;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return WSAEPROTONOSUPPORT;
    case QAbstractSocket::OperationError:
        return WSAEINVAL;
    default:
        return WSAECONNABORTED;
    }
}

int WSocketErrnoCode(int systemError) {
    switch (systemError) {
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case ENETUNREACH:
    case ENETDOWN:
        return WSAENETUNREACH;
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return WSAEHOSTUNREACH;
    case ECONNRESET:
    case EPIPE:
        return WSAECONNRESET;
    case EADDRINUSE:
        return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
        return WSAEADDRNOTAVAIL;
    case EACCES:
    case EPERM:
        return WSAEACCES;
    case EMFILE:
    case ENFILE:
        return WSAEMFILE;
    case ENOBUFS:
    case ENOMEM:
        return WSAENOBUFS;
    case EINVAL:
        return WSAEINVAL;
    case EAFNOSUPPORT:
    case EPROTONOSUPPORT:
        return WSAEPROTONOSUPPORT;
    case ENOTSOCK:
    case EBADF:
        return WSAENOTSOCK;
    case EISCONN:
        return WSAEISCONN;
    case ENOTCONN:
        return WSAENOTCONN;
    default:
        return WSAECONNABORTED;
    }
}

QString WSocketErrorDesc(int errorCode) {
    switch (errorCode) {
    case WSAEACCES:
        return QCoreApplication::translate("Network", "Permission denied");
    case WSAEINVAL:
        return QCoreApplication::translate("Network", "Invalid argument");
    case WSAEMFILE:
        return QCoreApplication::translate("Network", "Too many open files");
    case WSAENOTSOCK:
        return QCoreApplication::translate("Network", "Socket operation on non-socket");
    case WSAEDESTADDRREQ:
        return QCoreApplication::translate("Network", "Destination address required");
    case WSAEPROTONOSUPPORT:
        return QCoreApplication::translate("Network", "Protocol not supported");
    case WSAEADDRINUSE:
        return QCoreApplication::translate("Network", "Address already in use");
    case WSAEADDRNOTAVAIL:
        return QCoreApplication::translate("Network", "Cannot assign requested address");
    case WSAENETUNREACH:
        return QCoreApplication::translate("Network", "Network is unreachable");
    case WSAECONNABORTED:
        return QCoreApplication::translate("Network", "Software caused connection abort");
    case WSAECONNRESET:
        return QCoreApplication::translate("Network", "Connection reset by peer");
    case WSAENOBUFS:
        return QCoreApplication::translate("Network", "No buffer space available");
    case WSAEISCONN:
        return QCoreApplication::translate("Network", "Socket is already connected");
    case WSAENOTCONN:
        return QCoreApplication::translate("Network", "Socket is not connected");
    case WSAETIMEDOUT:
        return QCoreApplication::translate("Network", "Connection timed out");
    case WSAECONNREFUSED:
        return QCoreApplication::translate("Network", "Connection refused");
    case WSAEHOSTUNREACH:
        return QCoreApplication::translate("Network", "No route to host");
    case WSAHOST_NOT_FOUND:
        return QCoreApplication::translate("Network", "Host not found");
    case WSATRY_AGAIN:
        return QCoreApplication::translate("Network", "Non-authoritative host not found");
    case WSANO_DATA:
        return QCoreApplication::translate("Network",
                                           "Valid name, no data record of requested type");
    default:
        return QCoreApplication::translate("Network", "Unknown error");
    }
}

[[noreturn]] void ThrowSocketError(const char* function, int errorCode) {
    throw ESocketException(QCoreApplication::translate("Network", "Error %1 in function %2: %3")
                               .arg(errorCode)
                               .arg(QLatin1String(function), WSocketErrorDesc(errorCode)),
                           errorCode);
}
