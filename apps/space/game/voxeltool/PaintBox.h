// The box markers a voxel tool draws for the one player who holds it: the
// main box that outlines the voxels the next use changes (grid on its
// faces), a pool of further markers reused in order after every reset, and
// the voxels the player clicked with a line tool. The markers are the
// player's client's graphic objects; without a net player none are made.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

template <class T>
class CReferenceItemNoSave;

namespace QelGame {

class Entity;
class NetGraphicObject;
class NetPlayer;

// One clicked voxel: the voxel box minimum of the click.
class COneVoxelClickPoint : public ReferenceQelOB {
public:
    COneVoxelClickPoint(int32_t x, int32_t y, int32_t z) : x(x), y(y), z(z) {}
    CQelString getClassName() override { return CQelString(u"COneVoxelClickPoint"); }
    int32_t x, y, z;
};

class CPaintBox : public ReferenceQelOB {
public:
    // The most pooled markers and click points one paint box keeps; further
    // paints show nothing and further clicks are dropped (one log line).
    static constexpr size_t maxMarkers = 512;
    static constexpr size_t maxClickPoints = 1024;

    // The main marker: a zero box in red, grid every 0.25 units, hidden.
    // The net player (not held) outlives the tool's paint box; null draws
    // nothing.
    CPaintBox(Entity* entity, NetPlayer* player);
    // Destroys the main marker, hides the pooled ones and frees the lists.
    ~CPaintBox() override;
    CQelString getClassName() override { return CQelString(u"CPaintBox"); }

    // One pooled marker: the voxel box converted by the entity's net
    // system, grown by margin on every side.
    void paintBox(const CIntBox& voxels, const CVector4& colour, float margin);
    // The voxel's box grown by 0.01.
    void paintVoxel(const CIVector3& voxel, const CVector4& colour);
    void paintWorldBox(const CBox& box, const CVector4& colour);
    // 0.05 around the point on each axis.
    void paintPoint(const CVector3& point, const CVector4& colour);
    // No pooled marker in use, all hidden. The main marker stays as it is.
    void resetMarkers();

    NetGraphicObject* getMainMarker() const { return m_mainMarker.get(); }
    void setMainMarkerFlags(int flags);
    unsigned getUsedMarkers() const { return m_usedMarkers; }
    size_t getMarkerPoolSize() const { return m_markers.size(); }
    NetGraphicObject* getPooledMarker(size_t index) const { return m_markers[index].get(); }

    // Click points live as long as the paint box.
    void addClickPoint(const CIVector3& voxel);
    size_t getClickPointCount() const { return m_clickPoints.size(); }
    COneVoxelClickPoint* getClickPoint(size_t index) const { return m_clickPoints[index].get(); }

    Entity* getEntity() const { return m_entity; }

private:
    void showMarker(const CBox& box, const CVector4& colour);

    NetPlayer* m_player;
    qel_refptr<NetGraphicObject> m_mainMarker;
    Entity* m_entity;
    unsigned m_usedMarkers = 0;
    std::vector<qel_refptr<NetGraphicObject>> m_markers;
    std::vector<qel_refptr<COneVoxelClickPoint>> m_clickPoints;
    bool m_reportedFull = false;
};

// The entity's paint box in the item; when the item is empty a new one is
// made for the entity and the net player of its holder (its own when it is
// not held) and stored. Null when the entity's block has no room for it.
CPaintBox* obtainPaintBox(Entity* entity, CReferenceItemNoSave<CPaintBox>* item);
// Releases the entity's paint box and clears the item.
void releasePaintBox(Entity* entity, CReferenceItemNoSave<CPaintBox>* item);

} // namespace QelGame
