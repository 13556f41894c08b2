/*
 * Draws box markers through a net player's graphic objects and keeps them for reuse. Every paint
 * method ends in showMarker, which takes the next pooled marker or creates one; resetMarkers
 * starts the next round from the front of the pool. The main marker stands outside that cycle and
 * is changed through its own accessors. obtainPaintBox and releasePaintBox tie a box's life to an
 * item in the entity's node.
 */
#include "voxeltool/PaintBox.h"

#include <string>

#include "core/Log.h"
#include "entity/Entity.h"
#include "io/ReferenceItem.h"
#include "property/ItemAccess.h"
#include "server/NetInterfaces.h"
#include "server/ServerCore.h"

namespace QelGame {

namespace {

CBox grown(const CBox& box, float margin)
{
    return CBox(box.m_min.x - margin, box.m_min.y - margin, box.m_min.z - margin, box.m_max.x + margin,
                box.m_max.y + margin, box.m_max.z + margin);
}

} // namespace

CPaintBox::CPaintBox(Entity* entity, NetPlayer* player) : m_player(player), m_entity(entity)
{
    m_clickPoints.reserve(20);
    if (m_player)
        m_mainMarker = m_player->createBox(CBox(0, 0, 0, 0, 0, 0), CVector4(1, 0, 0, 1), 0);
    if (m_mainMarker) {
        m_mainMarker->setGridSpacing(0.25f);
        m_mainMarker->setVisible(false);
    }
}

CPaintBox::~CPaintBox()
{
    if (m_mainMarker)
        m_mainMarker->Destroy();
    resetMarkers();
}

void CPaintBox::showMarker(const CBox& box, const CVector4& colour)
{
    NetGraphicObject* marker = nullptr;
    // The first m_usedMarkers entries of the pool are the ones in use. With 3 pooled and 1 used,
    // this paint takes entry 1 and the count becomes 2; with 3 used, a fourth marker is created.
    if (m_usedMarkers < m_markers.size()) {
        marker = m_markers[m_usedMarkers].get();
        marker->setBox(box);
        marker->setVisible(true);
        marker->setColor(colour.x, colour.y, colour.z, colour.w);
    } else {
        if (m_markers.size() >= maxMarkers || !m_player) {
            // The flag is not cleared by a reset, so a full pool is logged once per paint box.
            // Without a player the paint ends silently.
            if (m_player && !m_reportedFull) {
                m_reportedFull = true;
                qelLogLine("CPaintBox: marker pool full, " + std::to_string(maxMarkers) + " markers");
            }
            return;
        }
        qel_refptr<NetGraphicObject> made(m_player->createBox(box, colour, 0));
        // A failed creation leaves the count alone, so the pool gets no null entry.
        if (!made)
            return;
        made->setVisible(true);
        m_markers.push_back(made);
    }
    ++m_usedMarkers;
}

void CPaintBox::paintBox(const CIntBox& voxels, const CVector4& colour, float margin)
{
    ServerCore* server = m_entity ? m_entity->getServer() : nullptr;
    NetSystem* net = server ? server->getNetSystem() : nullptr;
    if (net)
        showMarker(grown(net->voxelIntRectToPosition(voxels), margin), colour);
}

void CPaintBox::paintVoxel(const CIVector3& voxel, const CVector4& colour)
{
    // The maximum is exclusive, so one voxel spans min to min + 1.
    paintBox(CIntBox(voxel, CIVector3(voxel.x + 1, voxel.y + 1, voxel.z + 1)), colour, 0.01f);
}

void CPaintBox::paintWorldBox(const CBox& box, const CVector4& colour)
{
    showMarker(box, colour);
}

void CPaintBox::paintPoint(const CVector3& point, const CVector4& colour)
{
    showMarker(grown(CBox(point, point), 0.05f), colour);
}

void CPaintBox::resetMarkers()
{
    // The pool keeps its size; only the count restarts, and later paints overwrite box and colour.
    m_usedMarkers = 0;
    for (const qel_refptr<NetGraphicObject>& marker : m_markers)
        marker->setVisible(false);
}

void CPaintBox::setMainMarkerFlags(int flags)
{
    if (m_mainMarker)
        m_mainMarker->setFlags(flags);
}

void CPaintBox::addClickPoint(const CIVector3& voxel)
{
    if (m_clickPoints.size() >= maxClickPoints) {
        qelLogLine("CPaintBox: click point dropped, " + std::to_string(maxClickPoints) + " kept");
        return;
    }
    if (m_clickPoints.size() == m_clickPoints.capacity())
        m_clickPoints.reserve(m_clickPoints.size() + 20);
    m_clickPoints.emplace_back(new COneVoxelClickPoint(voxel.x, voxel.y, voxel.z));
}

CPaintBox* obtainPaintBox(Entity* entity, CReferenceItemNoSave<CPaintBox>* item)
{
    if (!property_detail::holds(entity, item))
        return nullptr;
    CPaintBox* box = item->get(entity->getNode());
    if (!box) {
        Entity* holder = entity->getInventoryParent();
        // The player is chosen here and stays fixed: after a change of holder, the box must be
        // released before a new player gets markers.
        box = new CPaintBox(entity, holder ? holder->ei_getPlayer() : entity->ei_getPlayer());
        item->set(entity->getNode(), box);
    }
    return box;
}

void releasePaintBox(Entity* entity, CReferenceItemNoSave<CPaintBox>* item)
{
    if (property_detail::holds(entity, item))
        item->set(entity->getNode(), nullptr);
}

} // namespace QelGame
