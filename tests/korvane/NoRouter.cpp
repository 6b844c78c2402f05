// Linked into every test that makes korvane's window: a test run must never ask the developer's
// own router to open the game port. The router test, which builds a router of its own, leaves
// this out.
#include "PortMapping.h"

namespace {
const bool RoutersLeftAlone = (TPortMapping::SetAllowed(false), true);
} // namespace
