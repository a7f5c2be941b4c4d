// bench-corpus [--at] SIZE FILE [SEED]: writes a GBK text of at least SIZE
// bytes (a number with an optional K, M or G suffix, powers of 1024) to FILE;
// with --at, some ASCII words are joined by '@' (the regular-expression
// benchmarks' capture swap).

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/CorpusWriter.h"

namespace {

bool parseSize(const char* text, std::uint64_t& size)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text)
        return false;
    std::uint64_t unit = 1;
    if (*end == 'K' || *end == 'k')
        unit = 1ull << 10;
    else if (*end == 'M' || *end == 'm')
        unit = 1ull << 20;
    else if (*end == 'G' || *end == 'g')
        unit = 1ull << 30;
    else if (*end != '\0')
        return false;
    if (unit != 1 && end[1] != '\0')
        return false;
    size = n * unit;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bool at = argc > 1 && std::strcmp(argv[1], "--at") == 0;
    if (at) {
        --argc;
        ++argv;
    }
    std::uint64_t size = 0;
    if (argc < 3 || argc > 4 || !parseSize(argv[1], size)) {
        std::fprintf(stderr, "usage: bench-corpus [--at] SIZE[K|M|G] FILE [SEED]\n");
        return 2;
    }
    const std::uint64_t seed = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 1;

    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f) {
        std::fprintf(stderr, "bench-corpus: %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    CorpusWriter writer(seed);
    if (at)
        writer.joinWithAt(4);
    std::string chunk;
    std::uint64_t written = 0;
    bool ok = true;
    while (ok && written < size) {
        chunk.clear();
        const std::uint64_t left = size - written;
        writer.appendText(chunk, left < (4u << 20) ? static_cast<std::size_t>(left) : (4u << 20));
        ok = std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size();
        written += chunk.size();
    }
    if (std::fclose(f) != 0)
        ok = false;
    if (!ok) {
        std::fprintf(stderr, "bench-corpus: writing %s failed: %s\n", argv[2], std::strerror(errno));
        std::remove(argv[2]); // a cut-off corpus would only mislead a later run
        return 1;
    }
    std::printf("%s: %llu bytes\n", argv[2], static_cast<unsigned long long>(written));
    return 0;
}
