/*
 * By default, a byte whose length class is above 2 stands alone.
 */
#include "textops/Encoding.h"

namespace textops {

std::size_t Encoding::longCharLength(const unsigned char*, std::size_t) const
{
    return 1;
}

} // namespace textops
