// Feeds arbitrary bytes, in read sizes the input itself chooses, through the line assembler and
// the line parser, checking what the window relies on.
#include "Protocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

void Inspect(const std::string& line) {
    const TParsedLine p = ParseLine(line);
    const bool command = line.compare(0, 4, CommandPrefixBytes) == 0 && line.size() >= 4;
    Check(command == (p.Kind != lkChat));
    switch (p.Kind) {
    case lkChat:
        Check(p.Text.size() == line.size() || p.Text.size() + 1 == line.size());
        break;
    case lkUnknown:
        Check(line.size() == 4 || uint8_t(line[4]) == 0 || uint8_t(line[4]) > ncServerColor);
        break;
    case lkMalformed:
        Check(p.Command == ncMove || p.Command == ncServerColor);
        break;
    case lkCommand:
        Check(p.Command >= ncMove && p.Command <= ncServerColor);
        if (p.Command == ncMove)
            for (int v : {p.StartX, p.StartY, p.EndX, p.EndY})
                Check(v >= 0 && v <= 9);
        if (p.Command == ncServerColor)
            Check(p.Digit == 0 || p.Digit == 1);
        if (p.Command == ncPlayerName)
            Check(p.Name.size() + 6 == line.size() || (p.Name.empty() && line.size() <= 6));
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TLineAssembler assembler;
    std::string line;
    bool overlong = false;
    size_t pos = 0;
    size_t lineBytes = 0; // bytes that came out as lines, with their LF
    while (pos < size) {
        // The first byte of every read picks its size, as a socket might hand it over.
        const int want = 1 + data[pos] % 64 * (data[pos] & 0x80 ? 32 : 1);
        ++pos;
        const int n = assembler.Feed(reinterpret_cast<const char*>(data) + pos,
                                     int(std::min<size_t>(size_t(want), size - pos)));
        pos += size_t(n);
        while (assembler.NextLine(line, overlong)) {
            if (overlong) {
                Check(line.empty());
                continue;
            }
            Check(line.size() <= size_t(TLineAssembler::MaxHeld - 1));
            Check(std::memchr(line.data(), '\n', line.size()) == nullptr);
            lineBytes += line.size() + 1;
            Inspect(line);
        }
        Check(assembler.Count() >= 0 && assembler.Count() <= TLineAssembler::MaxHeld);
        Check(assembler.Buffer()[assembler.Count()] == 0);
        Check(assembler.FreeSpace() > 0); // the next read always has room
        Check(std::memchr(assembler.Buffer(), '\n', size_t(assembler.Count())) == nullptr);
    }
    Check(lineBytes <= size);
    // Every single line, parsed on its own as well.
    Inspect(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
