// A NAT-PMP "router" on loopback that answers the next request with recorded bytes, and a
// libnatpmp handle that talks to it, for the router's parser tests and fuzzers.
#pragma once

#include "Loopback.h"
#include "NatPmp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

class TLoopbackNatpmp {
public:
    TLoopbackNatpmp() {
        sockaddr_in at{};
        FRouter = BoundToLoopback(SOCK_DGRAM, at);
        natpmp_t& h = FClient.Handle();
        h = natpmp_t{};
        h.s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        h.gateway = at.sin_addr.s_addr;
        ::connect(h.s, reinterpret_cast<sockaddr*>(&at), sizeof at);
    }
    ~TLoopbackNatpmp() {
        if (FAnswerer.joinable())
            FAnswerer.join();
        ::close(FClient.Handle().s);
        ::close(FRouter);
    }
    TNatpmp& Client() { return FClient; }

    // The next request is answered with `reply`.
    void AnswerWith(const std::string& reply) {
        if (FAnswerer.joinable())
            FAnswerer.join();
        FAnswerer = std::thread([this, reply] {
            pollfd p{FRouter, POLLIN, 0};
            if (::poll(&p, 1, 5000) > 0)
                AnswerNow(reply);
        });
    }

    // Takes the request the client has sent and answers it with `reply` at once.
    void AnswerNow(const std::string& reply) {
        char buf[64];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        if (::recvfrom(FRouter, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &length) > 0)
            ::sendto(FRouter, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from),
                     length);
    }

private:
    int FRouter = -1;
    TNatpmp FClient;
    std::thread FAnswerer;
};
