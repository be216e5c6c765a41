#include "platform/LargeBlocks.h"

namespace lumadeck {

// Large pages need a privilege ordinary users lack on Windows: blocks stay as they are.
void PrepareLargeBlock(void*, std::size_t) {}

} // namespace lumadeck
