// FlushTicket: a rewrite that a FlushGroup commits later, with the others of its group.
#pragma once

#include <memory>

namespace textops {

struct GroupMember;

// A rewrite handed to a FlushGroup (the many-file form): its new content
// takes the file's name when its group is committed, and the file is to be
// reported only once FlushGroup::waitFor() has returned for it. Empty when
// there is nothing to wait for.
struct FlushTicket {
    std::shared_ptr<GroupMember> member;

    explicit operator bool() const { return member != nullptr; }
};

} // namespace textops
