// An answer to korvane's search for a gateway, as any device of the home network may send it:
// whatever it says, the URL taken is one on the device that answered, off the game port.
#include "Ssdp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TAskable rules{{}, {"192.168.77.2", "127.0.0.1"}, 2200};
    const auto url = ParseSsdpAnswer(std::string(reinterpret_cast<const char*>(data), size),
                                     "192.168.77.1", rules);
    if (url && (url->Host != "192.168.77.1" || url->Port == 2200 ||
                url->Text().find_first_of("\r\n \t") != std::string::npos))
        std::abort();
    return 0;
}
