#pragma once

#include <cstddef>

namespace textops {

// Where a writer's bytes go. A failed write throws; nothing is ever dropped.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write(const char* data, std::size_t n) = 0;
};

} // namespace textops
