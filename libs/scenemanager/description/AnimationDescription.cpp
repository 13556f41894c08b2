#include "description/AnimationDescription.h"

void CAnimationDesc::setMask(CAnimationMaskDesc* mask) { m_mask = mask; }
void CAnimationDesc::setRenameMap(CAnimationRenameMapDesc* map) { m_renameMap = map; }
void CTraceDesc::setMask(CAnimationMaskDesc* mask) { m_mask = mask; }

int CAnimationDescriptionCollector::getVariableIndex(const CQelString& variable)
{
    if (variable.isEmpty())
        return -1;
    for (size_t i = 0; i < m_variables.size(); ++i)
        if (m_variables[i] == variable)
            return static_cast<int>(i);
    m_variables.push_back(variable);
    if (m_root)
        m_root->setVariableCount(getVariableCount());
    return getVariableCount() - 1;
}
