// xiangqi-perft: counts the leaves of the legal move tree from a position, the standard check
// of a move generator's correctness and speed.
#include "MoveGen.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {
constexpr const char* StartFen = "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w";
constexpr int MaxDepth = 99;

void Usage(FILE* out) {
    std::fprintf(out,
                 "usage: xiangqi-perft [--fen FEN] [--divide] DEPTH\n"
                 "  counts the leaves of the legal move tree DEPTH plies deep (0 to %d)\n"
                 "  --fen FEN   start from FEN instead of the starting position\n"
                 "  --divide    first print the count below each root move, as b2e2: N\n",
                 MaxDepth);
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "xiangqi-perft: %s\n", message.c_str());
    Usage(stderr);
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    std::string fen = StartFen;
    bool divide = false;
    const char* depthText = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--fen") {
            if (++i == argc)
                return Fail("--fen needs a FEN");
            fen = argv[i];
        } else if (arg.starts_with("--fen=")) {
            fen = arg.substr(6);
        } else if (arg == "--divide") {
            divide = true;
        } else if (arg == "-h" || arg == "--help") {
            Usage(stdout);
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9')) {
            return Fail("unknown option '" + std::string(arg) + "'");
        } else if (depthText) {
            return Fail("one DEPTH only, got '" + std::string(depthText) + "' and '" +
                        std::string(arg) + "'");
        } else {
            depthText = argv[i];
        }
    }
    if (!depthText)
        return Fail("DEPTH is missing");
    int depth = -1;
    const char* end = depthText + std::strlen(depthText);
    const auto [ptr, ec] = std::from_chars(depthText, end, depth);
    if (ec != std::errc() || ptr != end || depth < 0 || depth > MaxDepth)
        return Fail("DEPTH must be a whole number from 0 to " + std::to_string(MaxDepth) +
                    ", not '" + depthText + "'");

    TMoveGenerator generator;
    if (const TFenResult r = generator.LoadFen(fen); !r.Ok) {
        std::fprintf(stderr, "xiangqi-perft: bad FEN '%s': %s\n", fen.c_str(), r.Error.c_str());
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    uint64_t nodes = 0;
    if (divide && depth > 0) {
        for (const auto& [move, count] : generator.Divide(depth)) {
            std::printf("%s: %llu\n", move.Name().c_str(), static_cast<unsigned long long>(count));
            nodes += count;
        }
    } else {
        nodes = generator.Perft(depth);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const long long us = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    const unsigned long long nps =
        us > 0 ? static_cast<unsigned long long>(double(nodes) * 1e6 / double(us)) : 0;
    std::printf("nodes=%llu time_ms=%lld nps=%llu\n", static_cast<unsigned long long>(nodes),
                us / 1000, nps);
    return 0;
}
