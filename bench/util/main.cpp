// Cost of the picture-list helpers for a folder scan of 100,000 files:
//   - the three extension tests, as the scan applies them to every file name;
//   - ShuffleStrings on 100,000 paths, against the plain list version that deletes each drawn
//     item from the list (the same order, quadratic time).
// Usage: bench_util [number of files, default 100000]. Figures are the best of several runs in
// CPU time of the measuring thread.
#include "util/FileUtils.h"
#include "util/Random.h"
#include "util/StrUtilsEx.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace lumadeck;

namespace {

double Now() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

template <typename F> double Best(int runs, F&& f) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double start = Now();
        f();
        best = std::min(best, Now() - start);
    }
    return best;
}

std::vector<std::string> Paths(size_t n) {
    static const char* const kExt[] = {".jpg", ".JPEG", ".bmp", ".gif", ".txt", ".Jpg", ".png"};
    std::vector<std::string> paths;
    paths.reserve(n);
    for (size_t i = 0; i < n; ++i)
        paths.push_back("/home/user/Bilder/Urlaub " + std::to_string(i % 97) + "/IMG_" +
                        std::to_string(i) + kExt[i % 7]);
    return paths;
}

void ListShuffle(std::vector<std::string>& list) {
    std::vector<std::string> out;
    out.reserve(list.size());
    while (!list.empty()) {
        const auto i = static_cast<size_t>(Random(static_cast<int32_t>(list.size())));
        out.push_back(std::move(list[i]));
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
    list.swap(out);
}

} // namespace

int main(int argc, char** argv) {
    const size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    const std::vector<std::string> paths = Paths(n);

    size_t pictures = 0;
    const double ext = Best(10, [&] {
        pictures = 0;
        for (const auto& p : paths)
            pictures += IsBitmapFile(p) || IsJpegFile(p) || IsGifFile(p);
    });
    std::printf("extension tests: %zu names, %zu pictures, %.2f ms (%.1f ns per name)\n", n,
                pictures, ext * 1e3, ext * 1e9 / static_cast<double>(n));

    std::vector<std::string> a, b;
    const double tree = Best(5, [&] {
        a = paths;
        SetRandSeed(12345);
        ShuffleStringsFromCurrentSeed(a);
    });
    const double list = Best(2, [&] {
        b = paths;
        SetRandSeed(12345);
        ListShuffle(b);
    });
    std::printf("shuffle of %zu paths: %.2f ms; plain list version %.2f ms; ratio %.1fx; same "
                "order: %s\n",
                n, tree * 1e3, list * 1e3, list / tree, a == b ? "yes" : "NO");
    return a == b ? 0 : 1;
}
