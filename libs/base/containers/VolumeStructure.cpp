#include "containers/VolumeStructure.h"

void DefaultVolumeStructure::insert(void* element, const CBox& box) { m_entries.emplace(element, box); }

void DefaultVolumeStructure::remove(void* element) { m_entries.erase(element); }

void DefaultVolumeStructure::queryPoint(const CVector3& point, CVolumeVisitor* visitor)
{
    if (!visitor)
        return;
    for (const auto& [element, box] : m_entries) {
        if (box.contains(point))
            visitor->visit(element);
    }
}

void DefaultVolumeStructure::queryBox(const CBox& box, CVolumeVisitor* visitor)
{
    if (!visitor)
        return;
    for (const auto& [element, entryBox] : m_entries) {
        if (boxesOverlap(entryBox, box))
            visitor->visit(element);
    }
}
