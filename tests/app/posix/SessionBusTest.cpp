/*
 * Tests when AvoidStartingASessionBus puts "disabled:" into the bus address variable and when it
 * leaves the variable alone. The cases combine that variable with a runtime folder that has a bus
 * socket, lacks one or is not set. EnvironmentValue sets both variables for one case and puts the
 * old values back afterwards.
 */
#include "app/posix/SessionBus.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace lumadeck;

namespace {

// Sets (or unsets) an environment variable for the life of the object.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, std::optional<std::string> value) : FName(name) {
        // The old value is copied because setenv may invalidate the pointer from getenv.
        if (const char* old = std::getenv(name)) FOld = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~EnvironmentValue() {
        if (FOld)
            setenv(FName, FOld->c_str(), 1);
        else
            unsetenv(FName);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as the literals here do.
    const char* FName;
    std::optional<std::string> FOld;
};

// Keeps an unset variable apart from an empty one, which the expected values rely on.
std::optional<std::string> Address() {
    const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return a ? std::optional<std::string>(a) : std::nullopt;
}

} // namespace

TEST(AvoidStartingASessionBus, OnlyWhereNoSessionBusIsKnown) {
    // The process id keeps test runs going on at the same time out of each other's folders.
    const std::string runtime =
        (std::filesystem::temp_directory_path() / ("lumadeck-bus-" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(runtime);
    const std::string empty = runtime + "/empty";
    std::filesystem::create_directories(empty);
    // A runtime folder with the per-user bus socket in it.
    const std::string withBus = runtime + "/user";
    std::filesystem::create_directories(withBus);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string socketPath = withBus + "/bus";
    // Strictly less, so the zero-filled array keeps a terminator behind the path.
    ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), addr.sun_path);
    // Binding alone creates the socket file; nothing listens on it.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    const struct {
        std::optional<std::string> address, runtimeDir, want;
        const char* what;
    } cases[] = {
        {"unix:path=/run/user/1000/bus", std::nullopt, "unix:path=/run/user/1000/bus",
         "an address is kept"},
        {std::nullopt, withBus, std::nullopt, "the per-user socket is the bus"},
        {std::nullopt, empty, "disabled:", "a runtime folder without a bus"},
        {std::nullopt, std::nullopt, "disabled:", "no runtime folder"},
        {"", std::nullopt, "disabled:", "an empty address"},
    };
    for (const auto& c : cases) {
        EnvironmentValue address("DBUS_SESSION_BUS_ADDRESS", c.address);
        EnvironmentValue runtimeDir("XDG_RUNTIME_DIR", c.runtimeDir);
        AvoidStartingASessionBus();
        // Checked while both guards are alive, since their destructors restore the variables at
        // the end of each round.
        EXPECT_EQ(Address(), c.want) << c.what;
    }
    close(fd);
    // Closing the socket leaves its file behind, so it goes with the folder.
    std::filesystem::remove_all(runtime);
}
