// VectorWidth: which vector instructions the byte loops use (AVX2, SSE2, none).
#pragma once

namespace textops {

// Which vector instructions the engine's byte loops use: the widest the
// processor has (AVX2 where it has them, else SSE2, which every x86-64
// processor has), or, for tests of the narrower loops, fewer.
enum class VectorWidth { Widest, Sse2, None };

void setVectorWidth(VectorWidth width);
// True when the loops may use AVX2 (the processor has them and they are not turned off).
bool useAvx2();
// True when the loops may use SSE2.
bool useSse2();

} // namespace textops
