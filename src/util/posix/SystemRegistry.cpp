/*
 * Supplies the base reader as the default, so registry lookups find nothing.
 */
#include "util/SystemRegistry.h"

namespace lumadeck {

std::shared_ptr<const SystemRegistryReader> MakeSystemRegistryReader() {
    return std::make_shared<SystemRegistryReader>();
}

} // namespace lumadeck
