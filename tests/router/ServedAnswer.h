// A device's web server on loopback that gives one recorded answer, for the router's parser tests
// and fuzzers: it takes one connection, reads the request, sends the answer in the pieces given,
// and then hangs up, keeps the connection open, or goes on sending.
#pragma once

#include "Loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

class TServedAnswer {
public:
    enum TAfter {
        HangUp,
        KeepOpen, // until the client hangs up, as an HTTP/1.1 server does by default
        Endless,  // more of the last piece, as fast as the client takes it
        Trickle,  // more of the last piece, a few bytes every 50 ms
    };

    explicit TServedAnswer(std::vector<std::string> pieces, TAfter after = HangUp)
        : FPieces(std::move(pieces)), FAfter(after) {
        sockaddr_in at{};
        FListener = BoundToLoopback(SOCK_STREAM, at);
        ::listen(FListener, 4);
        FPort = ntohs(at.sin_port);
        FThread = std::thread([this] { Serve(); });
    }
    ~TServedAnswer() {
        FQuit = true;
        FThread.join();
        ::close(FListener);
    }
    int Port() const { return FPort; }
    std::string Url(const std::string& path = "/rootDesc.xml") const {
        return "http://127.0.0.1:" + std::to_string(FPort) + path;
    }
    // The request as it arrived; read once the exchange is over.
    const std::string& Request() const { return FRequest; }

private:
    bool Readable(int fd, int ms) const {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }

    void ReadRequest(int c) {
        char buf[4096];
        for (;;) {
            const size_t head = FRequest.find("\r\n\r\n");
            if (head != std::string::npos) {
                const size_t at = FRequest.find("Content-Length: ");
                const size_t body = at < head ? std::stoul(FRequest.substr(at + 16)) : 0;
                if (FRequest.size() >= head + 4 + body)
                    return;
            }
            if (FQuit)
                return;
            if (!Readable(c, 50))
                continue;
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                return;
            FRequest.append(buf, size_t(n));
        }
    }

    void Answer(int c) {
        const int one = 1;
        setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        for (const std::string& piece : FPieces)
            if (::send(c, piece.data(), piece.size(), MSG_NOSIGNAL) < 0)
                return;
        const std::string more = FPieces.empty() ? std::string("x") : FPieces.back();
        while (!FQuit && FAfter != HangUp) {
            if (FAfter == KeepOpen) {
                char buf[256];
                if (Readable(c, 50) && ::recv(c, buf, sizeof buf, 0) <= 0)
                    return;
                continue;
            }
            const size_t n = FAfter == Trickle ? std::min<size_t>(more.size(), 4) : more.size();
            const ssize_t sent = ::send(c, more.data(), n, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && errno != EAGAIN)
                return;
            pollfd p{c, POLLOUT, 0};
            if (FAfter == Trickle)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            else if (sent < 0)
                ::poll(&p, 1, 50);
        }
    }

    void Serve() {
        while (!FQuit && !Readable(FListener, 50)) {
        }
        if (FQuit)
            return;
        const int c = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
        ReadRequest(c);
        Answer(c);
        ::close(c);
    }

    std::vector<std::string> FPieces;
    TAfter FAfter;
    int FListener = -1;
    int FPort = 0;
    std::atomic<bool> FQuit{false};
    std::thread FThread;
    std::string FRequest;
};
