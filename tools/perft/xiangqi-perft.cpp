// xiangqi-perft: counts the leaves of the legal move tree from a position, the standard check
// of a move generator's correctness and speed.
#include "MoveGen.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

namespace {
// Ten ranks split by slashes, each adding up to nine points: in 1c5c1 the digits are runs of empty
// points, so 1+1+5+1+1 = 9. The last field is the side to move.
constexpr const char* StartFen = "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w";
constexpr int MaxDepth = 99;
constexpr int MaxThreads = 1024;

// The processors this process may run on (taskset narrows them), so the default fills them all.
int Cores() {
    // This set has a fixed size, and the call fails if the kernel's mask is larger; the count then
    // comes from the line after the if.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    // hardware_concurrency may return 0 when it can't tell, and the thread count must be at least
    // 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

void Usage(FILE* out) {
    std::fprintf(out,
                 "usage: xiangqi-perft [--fen FEN] [--divide] [--threads N] DEPTH\n"
                 "  counts the leaves of the legal move tree DEPTH plies deep (0 to %d)\n"
                 "  --fen FEN     start from FEN instead of the starting position\n"
                 "  --divide      first print the count below each root move, as b2e2: N\n"
                 "  --threads N   share the tree out over N threads (1 to %d; default: one\n"
                 "                for each core this process may run on, here %d)\n",
                 MaxDepth, MaxThreads, Cores());
}

// A whole number from LO to HI, or -1.
int Number(const char* text, int lo, int hi) {
    // from_chars leaves n alone when no digits parse, and takes neither leading spaces nor a plus
    // sign. Comparing ptr with end rejects trailing text: "5x" parses as 5 but stops at the x, so
    // the result is -1. That can signal failure because both callers pass a lo of 0 or more.
    int n = -1;
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, n);
    return ec == std::errc() && ptr == end && n >= lo && n <= hi ? n : -1;
}

// Returns the exit status, so main can report an error and leave in one statement.
int Fail(const std::string& message) {
    std::fprintf(stderr, "xiangqi-perft: %s\n", message.c_str());
    Usage(stderr);
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    std::string fen = StartFen;
    bool divide = false;
    int threads = Cores();
    const char* depthText = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--fen") {
            // Steps onto the value, so the loop doesn't read it again as an argument of its own.
            if (++i == argc)
                return Fail("--fen needs a FEN");
            fen = argv[i];
        } else if (arg.starts_with("--fen=")) {
            fen = arg.substr(6);
        } else if (arg == "--threads" || arg.starts_with("--threads=")) {
            // Takes both spellings. Only the two-word form advances i, and text is null only if
            // nothing follows it; a bare "--threads=" gives an empty string, which Number rejects.
            const char* text = arg == "--threads" ? (++i == argc ? nullptr : argv[i])
                                                  : argv[i] + std::strlen("--threads=");
            if (!text)
                return Fail("--threads needs a number");
            threads = Number(text, 1, MaxThreads);
            if (threads < 0)
                return Fail("--threads must be a whole number from 1 to " +
                            std::to_string(MaxThreads) + ", not '" + text + "'");
        } else if (arg == "--divide") {
            divide = true;
        } else if (arg == "-h" || arg == "--help") {
            Usage(stdout);
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9')) {
            // A dash before a digit doesn't land here: "-3" is kept as DEPTH and gets the clearer
            // range message below.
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
    const int depth = Number(depthText, 0, MaxDepth);
    if (depth < 0)
        return Fail("DEPTH must be a whole number from 0 to " + std::to_string(MaxDepth) +
                    ", not '" + depthText + "'");

    TMoveGenerator generator;
    if (const TFenResult r = generator.LoadFen(fen); !r.Ok) {
        std::fprintf(stderr, "xiangqi-perft: bad FEN '%s': %s\n", fen.c_str(), r.Error.c_str());
        return 2;
    }

    // The clock starts after the arguments and the position are read, but with --divide it also
    // covers printing the moves.
    const auto start = std::chrono::steady_clock::now();
    uint64_t nodes = 0;
    // At depth 0 there are no root moves to list, so --divide falls back to the plain count.
    if (divide && depth > 0) {
        // One thread walks the generator loaded here, as the tool always has.
        const auto counts =
            threads == 1 ? generator.Divide(depth) : generator.Divide(depth, threads);
        for (const auto& [move, count] : counts) {
            std::printf("%s: %llu\n", move.Name().c_str(), static_cast<unsigned long long>(count));
            // The root counts add up to the total for the summary line.
            nodes += count;
        }
    } else {
        nodes = threads == 1 ? generator.Perft(depth) : generator.Perft(depth, threads);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const long long us = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    // Works in double because nodes times a million could overflow 64 bits, and skips the division
    // when no full microsecond passed. 2,000,000 nodes in 500,000 us give 4,000,000.
    const unsigned long long nps =
        us > 0 ? static_cast<unsigned long long>(double(nodes) * 1e6 / double(us)) : 0;
    std::printf("nodes=%llu time_ms=%lld nps=%llu\n", static_cast<unsigned long long>(nodes),
                us / 1000, nps);
    return 0;
}
