/*
 * Opens a list of shared objects and resolves a list of function names in them, once for all
 * threads. The constructor only records the names; Require does the work under a lock and ends
 * either ready or with a stored failure message. Addresses may be read without the lock only once
 * the ready flag is seen.
 */
#include "raster/codecs/posix/LoadedLibrary.h"

#include "util/Errors.h"

#include <dlfcn.h>

namespace lumadeck {

// FAddresses takes its size from FNames, so FNames must stay declared before it.
LoadedLibrary::LoadedLibrary(const char* format, std::initializer_list<const char*> files,
                             std::initializer_list<const char*> functions)
    : FFormat(format), FFiles(files), FNames(functions), FAddresses(FNames.size(), nullptr) {}

void LoadedLibrary::Require() {
    if (FReady.load(std::memory_order_acquire)) return;
    std::lock_guard guard(FLock);
    // Another thread may have finished loading while this one waited for the lock.
    if (FReady.load(std::memory_order_relaxed)) return;
    const std::string failed = std::string(FFormat) + "-Fehler: ";
    if (!FFailure.empty()) throw Error(failed + FFailure);
    std::vector<void*> handles;
    for (const char* file : FFiles) {
        // Local: the library's names do not take the place of the forwarders' for anyone else.
        void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = dlerror();
            FFailure = std::string(file) + " kann nicht geladen werden" +
                       (why != nullptr ? std::string(" (") + why + ")" : std::string());
            // What was opened stays open: it may be the dependency of another library.
            throw Error(failed + FFailure);
        }
        handles.push_back(handle);
    }
    for (std::size_t i = 0; i < FNames.size(); ++i) {
        for (void* handle : handles) {
            dlerror();
            FAddresses[i] = dlsym(handle, FNames[i]);
            if (FAddresses[i] != nullptr) break;
        }
        if (FAddresses[i] == nullptr) {
            FFailure = std::string(FNames[i]) + " fehlt in " + FFiles.front();
            throw Error(failed + FFailure);
        }
    }
    // Set last: a thread that reads true with acquire also sees every address filled in.
    FReady.store(true, std::memory_order_release);
}

} // namespace lumadeck
