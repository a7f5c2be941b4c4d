/*
 * Gives each skip reason the short name that summaries show.
 */
#include "batch/SkipReason.h"

namespace batch {

const char* skipReasonName(SkipReason reason)
{
    switch (reason) {
    case SkipReason::Git: return ".git";
    case SkipReason::WorkFile: return "work file";
    case SkipReason::Backup: return "backup";
    case SkipReason::Hidden: return "hidden";
    case SkipReason::Ignored: return "ignored";
    case SkipReason::Link: return "symbolic link";
    case SkipReason::Special: return "special";
    case SkipReason::Unreadable: return "unreadable";
    case SkipReason::Binary: return "binary";
    case SkipReason::Utf16: return "UTF-16";
    case SkipReason::SameFile: return "already handled";
    }
    // Only a value outside the eleven enumerators gets here, which only a cast can make; it reads
    // "?".
    return "?";
}

} // namespace batch
