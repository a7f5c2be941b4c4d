// RemoveOnExit: a file on its way to its final name, removed when the scope ends without it, or when a signal ends the process.
#include "textops/durable/RemoveOnExit.h"

#include <utility>

#include "textops/base/FileSystem.h"

namespace textops {

RemoveOnExit::RemoveOnExit(int folder, std::string name) : folder_(folder), name_(std::move(name))
{
    onSignal_.set(folder_, name_);
}

RemoveOnExit::~RemoveOnExit()
{
    if (!name_.empty())
        FileSystem::current().unlinkat(folder_, name_.c_str(), 0); // best effort: the operation already failed
}

void RemoveOnExit::release()
{
    name_.clear();
    onSignal_.clear();
}

} // namespace textops
