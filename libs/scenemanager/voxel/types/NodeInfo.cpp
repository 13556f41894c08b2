/*
 * Supplies the default behaviour of node types: each question passes along the chain of base node
 * types until an override answers it or a node without a base gives the fixed default.
 */
#include "voxel/types/NodeInfo.h"

COstrelNodeInfo::COstrelNodeInfo(COstrelController* owner) : m_owner(owner) {}

COstrelNodeInfo::~COstrelNodeInfo() = default;

bool COstrelNodeInfo::setBaseNodeInfo(COstrelNodeInfo* base)
{
    // The walk ends because every link was set through this same check. A null base skips it and
    // detaches the current one.
    for (COstrelNodeInfo* n = base; n; n = n->m_base.get())
        if (n == this)
            return false;
    m_base = base;
    return true;
}

void COstrelNodeInfo::paint(TOstrelPaintContext&) {}

bool COstrelNodeInfo::getTypeFlagA() { return m_base ? m_base->getTypeFlagA() : true; }

bool COstrelNodeInfo::getTypeFlagB() { return m_base ? m_base->getTypeFlagB() : false; }

bool COstrelNodeInfo::getTypeFlagC() { return m_base ? m_base->getTypeFlagC() : false; }

bool COstrelNodeInfo::getTypeFlagD() { return m_base ? m_base->getTypeFlagD() : false; }

TOstrelUpdateResult COstrelNodeInfo::updateVoxel(TOstrelUpdateContext& context)
{
    return m_base ? m_base->updateVoxel(context) : TOstrelUpdateResult();
}
