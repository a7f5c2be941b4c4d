// ByteSink: where a writer's bytes go; a failed write throws.
#pragma once

#include <cstddef>
#include <string_view>

namespace textops {

// Where a writer's bytes go. A failed write throws; nothing is ever dropped.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write(const char* data, std::size_t n) = 0;
    // Writes the pieces one after the other. A sink that can hand many pieces
    // on at once (writev(2)) does so.
    virtual void writeParts(const std::string_view* parts, std::size_t count)
    {
        for (std::size_t k = 0; k < count; ++k)
            write(parts[k].data(), parts[k].size());
    }
};

} // namespace textops
