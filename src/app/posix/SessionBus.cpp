#include "app/posix/SessionBus.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace lumadeck {

void AvoidStartingASessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return;
    // The bus library's own default before it starts a bus: the per-user socket.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        struct stat st {};
        const std::string socket = std::string(runtime) + "/bus";
        if (stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return;
    }
    // An address of no known transport: connecting fails at once, nothing is started.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

} // namespace lumadeck
