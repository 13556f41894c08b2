/*
 * Registers shared animations with a trace controller and gives each one that needs per-instance
 * data an index, under which setInstanceData later stores its object in a joint instance.
 */
#include "animation/BaseAnimation.h"

#include "animation/TraceController.h"
#include "scenegraph/Joint.h"

void CBaseAnimation::registerIn(CTraceController* registry)
{
    // Registered again in the same registry (a blend-tree child that the
    // controller also lists): keep the instance-data index it has.
    if (m_registered && m_registry == registry && m_instanceDataIndex >= 0)
        return;
    // A different registry gets past the check above, and an index is then taken from that one.
    m_registry = registry;
    m_registered = true;
    // The -1 also keeps CBlendTree::getLocalData from creating data for a tree without an index.
    m_instanceDataIndex = (needsInstanceData() && registry) ? registry->takeInstanceDataIndex() : -1;
}

void CBaseAnimation::registerDescription(const void* description, const CQelString& name,
                                         CAnimationBuildMap& buildMap)
{
    buildMap.emplace(description, this);
    m_name = name;
}

void CBaseAnimation::setInstanceData(CJointInstance* instance, ReferenceQelOB* data)
{
    if (instance)
        instance->setLocalData(m_instanceDataIndex, data);
}

CTrace::CTrace() = default;
CTrace::~CTrace() = default;

void CTrace::setMask(CAnimationMask* mask) { m_mask = mask; }

void CTrace::registerIn(CTraceController* registry)
{
    CBaseAnimation::registerIn(registry);
    if (m_mask)
        m_mask->buildNameMap();
}
