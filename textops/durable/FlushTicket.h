// FlushTicket: a change that a FlushGroup makes durable later.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace textops {

// A change that a FlushGroup makes durable later: the rename of a rewrite in
// the many-file form. Empty (number 0) when there is nothing to wait for.
struct FlushTicket {
    dev_t device = 0;
    std::uint64_t number = 0;
};

} // namespace textops
