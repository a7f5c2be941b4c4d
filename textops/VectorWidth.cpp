/*
 * Holds one process-wide choice of vector width and tells whether AVX2 or SSE2 code may run. AVX2
 * needs the widest setting and processor support. SSE2 needs x86-64 and any setting but None.
 */
#include "textops/VectorWidth.h"

namespace textops {

namespace {

VectorWidth widthInUse = VectorWidth::Widest;

bool processorHasAvx2()
{
#if defined(__x86_64__)
    // The processor is asked once; later calls reuse the answer.
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
#else
    return false;
#endif
}

} // namespace

void setVectorWidth(VectorWidth width)
{
    widthInUse = width;
}

bool useAvx2()
{
    return widthInUse == VectorWidth::Widest && processorHasAvx2();
}

bool useSse2()
{
#if defined(__x86_64__)
    return widthInUse != VectorWidth::None;
#else
    return false;
#endif
}

} // namespace textops
