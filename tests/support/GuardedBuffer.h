#pragma once
// Memory whose end is the end of what may be read: an inaccessible guard page follows the last
// element, so a loop that reads or writes even one byte past it faults at once, in every build
// (a sanitizer does not see past-the-end reads into spare bytes of a larger allocation).
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lumadeck::test_support {

class GuardedBytes {
public:
    explicit GuardedBytes(size_t bytes);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    uint8_t* Data() const { return FData; } // FData + size is the guard page
    size_t Size() const { return FSize; }

private:
    void* FMapping = nullptr;
    size_t FMappingSize = 0;
    uint8_t* FData = nullptr;
    size_t FSize = 0;
};

// count elements of T (trivially copyable) ending at a guard page.
template <class T> class Guarded {
public:
    explicit Guarded(size_t count) : FBytes(count * sizeof(T)), FCount(count) {}
    Guarded(size_t count, const T& fill) : Guarded(count) {
        for (size_t i = 0; i < count; ++i)
            std::memcpy(data() + i, &fill, sizeof(T));
    }
    T* data() const { return reinterpret_cast<T*>(FBytes.Data()); }
    size_t size() const { return FCount; }
    T& operator[](size_t i) const { return data()[i]; }
    T* begin() const { return data(); }
    T* end() const { return data() + FCount; }

private:
    GuardedBytes FBytes;
    size_t FCount;
};

} // namespace lumadeck::test_support
