#pragma once
// A shared library opened on first use (dlopen) instead of by the program's loader, with the
// functions the program calls in it. Forwarders (LUMADECK_FORWARD_FUNCTIONS) define those
// functions under their own names, so the code that calls them is written as for a linked
// library. The first call of any of them loads the library and resolves every listed function
// at once; a missing library or function is an Error then (the picture that needed it fails),
// and every later call goes straight through.
#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <mutex>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace lumadeck {

class LoadedLibrary {
public:
    // format names the pictures in messages ("HEIF"); files are the shared objects to open, in
    // order (a function is looked up in each in turn); functions the names to resolve.
    LoadedLibrary(const char* format, std::initializer_list<const char*> files,
                  std::initializer_list<const char*> functions);
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    // Opens the files and resolves the functions, once; throws Error when that failed (again on
    // every later call, without trying again).
    void Require();
    // The address of function number index; Require first.
    void* Function(std::size_t index) {
        if (!FReady.load(std::memory_order_acquire)) Require();
        return FAddresses[index];
    }

private:
    const char* FFormat;
    std::vector<const char*> FFiles;
    std::vector<const char*> FNames;
    std::vector<void*> FAddresses;
    std::atomic<bool> FReady{false};
    std::mutex FLock;
    std::string FFailure;
};

namespace loaded_library {

template <typename F> struct Signature;
template <typename R, typename... A> struct Signature<R(A...)> {
    using Result = R;
    template <std::size_t I> using Arg = std::tuple_element_t<I, std::tuple<A...>>;
    static constexpr std::size_t Arity = sizeof...(A);
};

// The library's function F (its declared type) with the arity a forwarder was written for.
template <typename F, std::size_t Arity> F* Resolved(LoadedLibrary& library, std::size_t slot) {
    static_assert(Signature<F>::Arity == Arity, "a forwarder's arity differs from the header");
    return reinterpret_cast<F*>(library.Function(slot));
}

} // namespace loaded_library
} // namespace lumadeck

// Forwarders: the function name of a library whose header declared it, with that declaration's
// result and argument types, calling the library's own function. A library's file lists its
// functions as X(name, arity) and expands the list with LUMADECK_FUNCTION_SLOT (numbering them
// Slot_<name>), LUMADECK_FUNCTION_NAME (the names to resolve) and LUMADECK_FUNCTION_FORWARDER
// (with LUMADECK_LIBRARY defined as the expression giving its LoadedLibrary).
#define LUMADECK_FUNCTION_SLOT(name, arity) Slot_##name,
#define LUMADECK_FUNCTION_NAME(name, arity) #name,
#define LUMADECK_FUNCTION_FORWARDER(name, arity) LUMADECK_FORWARD_##arity(name)

#define LUMADECK_FN_RESULT(name) ::lumadeck::loaded_library::Signature<decltype(name)>::Result
#define LUMADECK_FN_ARG(name, i)                                                                   \
    ::lumadeck::loaded_library::Signature<decltype(name)>::template Arg<i> a##i
#define LUMADECK_FN_REAL(name, arity)                                                              \
    ::lumadeck::loaded_library::Resolved<decltype(name), arity>(LUMADECK_LIBRARY, Slot_##name)

#define LUMADECK_FORWARD_0(name)                                                                   \
    LUMADECK_FN_RESULT(name) name() {                                                              \
        return LUMADECK_FN_REAL(name, 0)();                                                        \
    }
#define LUMADECK_FORWARD_1(name)                                                                   \
    LUMADECK_FN_RESULT(name) name(LUMADECK_FN_ARG(name, 0)) {                                      \
        return LUMADECK_FN_REAL(name, 1)(a0);                                                      \
    }
#define LUMADECK_FORWARD_2(name)                                                                   \
    LUMADECK_FN_RESULT(name) name(LUMADECK_FN_ARG(name, 0), LUMADECK_FN_ARG(name, 1)) {            \
        return LUMADECK_FN_REAL(name, 2)(a0, a1);                                                  \
    }
#define LUMADECK_FORWARD_3(name)                                                                   \
    LUMADECK_FN_RESULT(name)                                                                       \
    name(LUMADECK_FN_ARG(name, 0), LUMADECK_FN_ARG(name, 1), LUMADECK_FN_ARG(name, 2)) {           \
        return LUMADECK_FN_REAL(name, 3)(a0, a1, a2);                                              \
    }
#define LUMADECK_FORWARD_4(name)                                                                   \
    LUMADECK_FN_RESULT(name)                                                                       \
    name(LUMADECK_FN_ARG(name, 0), LUMADECK_FN_ARG(name, 1), LUMADECK_FN_ARG(name, 2),             \
         LUMADECK_FN_ARG(name, 3)) {                                                               \
        return LUMADECK_FN_REAL(name, 4)(a0, a1, a2, a3);                                          \
    }
#define LUMADECK_FORWARD_5(name)                                                                   \
    LUMADECK_FN_RESULT(name)                                                                       \
    name(LUMADECK_FN_ARG(name, 0), LUMADECK_FN_ARG(name, 1), LUMADECK_FN_ARG(name, 2),             \
         LUMADECK_FN_ARG(name, 3), LUMADECK_FN_ARG(name, 4)) {                                     \
        return LUMADECK_FN_REAL(name, 5)(a0, a1, a2, a3, a4);                                      \
    }
#define LUMADECK_FORWARD_6(name)                                                                   \
    LUMADECK_FN_RESULT(name)                                                                       \
    name(LUMADECK_FN_ARG(name, 0), LUMADECK_FN_ARG(name, 1), LUMADECK_FN_ARG(name, 2),             \
         LUMADECK_FN_ARG(name, 3), LUMADECK_FN_ARG(name, 4), LUMADECK_FN_ARG(name, 5)) {           \
        return LUMADECK_FN_REAL(name, 6)(a0, a1, a2, a3, a4, a5);                                  \
    }
