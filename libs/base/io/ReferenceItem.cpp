#include "io/ReferenceItem.h"

#include "core/Log.h"

namespace qel_reference_item {

void discard(CQelOB* object)
{
    if (!object)
        return;
    qelLogLine(std::string_view("reference item: a stored object of an unrelated class was not restored"));
    if (auto* counted = dynamic_cast<ReferenceQelOB*>(object)) {
        // Held by something of its own graph: that holder lets it go.
        if (counted->getRefCount() <= 0)
            counted->dispose();
        return;
    }
    delete object;
}

} // namespace qel_reference_item
