// VectorWidth: which vector instructions the byte loops use (AVX2, SSE2, none).
#include "textops/base/VectorWidth.h"

#include <atomic>

namespace textops {

namespace {

// Read by every thread that works on a file; set by tests between operations.
std::atomic<VectorWidth> widthInUse{VectorWidth::Widest};

bool processorHasAvx2()
{
#if defined(__x86_64__)
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
#else
    return false;
#endif
}

} // namespace

void setVectorWidth(VectorWidth width)
{
    widthInUse.store(width, std::memory_order_relaxed);
}

bool useAvx2()
{
    return widthInUse.load(std::memory_order_relaxed) == VectorWidth::Widest && processorHasAvx2();
}

bool useSse2()
{
#if defined(__x86_64__)
    return widthInUse.load(std::memory_order_relaxed) != VectorWidth::None;
#else
    return false;
#endif
}

} // namespace textops
