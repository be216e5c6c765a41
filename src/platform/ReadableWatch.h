#pragma once
// Watching a file descriptor from the UI thread's event loop: how services with a connection of
// their own (the window system's) hear about it without knowing the toolkit that runs the loop.
#include <functional>
#include <memory>

namespace lumadeck {

// Watching stops when the object goes.
class TReadableWatch {
public:
    virtual ~TReadableWatch() = default;
};

// Calls onReadable on the UI thread each time fd has data to read, until the returned watch is
// destroyed.
using TWatchReadable =
    std::function<std::unique_ptr<TReadableWatch>(int fd, std::function<void()> onReadable)>;

} // namespace lumadeck
