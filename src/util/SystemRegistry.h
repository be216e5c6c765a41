#pragma once
// The system's own registry reader (internal to the util library): the real HKEY_CLASSES_ROOT
// and HKEY_LOCAL_MACHINE on Windows; elsewhere the base reader, for which no key exists.
#include "util/WebUtils.h"

#include <memory>

namespace lumadeck {

std::shared_ptr<const SystemRegistryReader> MakeSystemRegistryReader();

} // namespace lumadeck
