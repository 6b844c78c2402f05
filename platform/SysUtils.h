// The platform's exceptions: errors raised by the framework layer (resources, sockets).
#pragma once

#include <QString>

#include <exception>
#include <string>

// Base of every error the platform raises; the application object shows Message in an error box.
class Exception : public std::exception {
public:
    explicit Exception(QString message)
        : FMessage(std::move(message)), FUtf8(FMessage.toStdString()) {}
    const QString& Message() const { return FMessage; }
    const char* what() const noexcept override { return FUtf8.c_str(); }

private:
    QString FMessage;
    std::string FUtf8;
};

// A named resource (bitmap, string) is missing from the program.
class EResNotFound : public Exception {
public:
    using Exception::Exception;
};

// A socket operation failed; ErrorCode is the socket error number the message starts with.
class ESocketException : public Exception {
public:
    ESocketException(QString message, int errorCode = 0)
        : Exception(std::move(message)), FErrorCode(errorCode) {}
    int ErrorCode() const { return FErrorCode; }

private:
    int FErrorCode;
};
