/*
 * Shares masks and rename maps by counted reference, and numbers blend variables by the order in
 * which their keys first appear.
 */
#include "description/AnimationDescription.h"

void CAnimationDesc::setMask(CAnimationMaskDesc* mask) { m_mask = mask; }
void CAnimationDesc::setRenameMap(CAnimationRenameMapDesc* map) { m_renameMap = map; }
void CTraceDesc::setMask(CAnimationMaskDesc* mask) { m_mask = mask; }

int CAnimationDescriptionCollector::getVariableIndex(const void* key)
{
    if (!key)
        return -1;
    // A linear search by pointer identity: keys A, B, A give 0, 1, 0 and leave the root's count at
    // 2.
    for (size_t i = 0; i < m_variables.size(); ++i)
        if (m_variables[i] == key)
            return static_cast<int>(i);
    m_variables.push_back(key);
    if (m_root)
        m_root->setVariableCount(getVariableCount());
    return getVariableCount() - 1;
}

const void* CAnimationDescriptionCollector::getVariableKey(int index) const
{
    return index >= 0 && index < getVariableCount() ? m_variables[static_cast<size_t>(index)] : nullptr;
}
