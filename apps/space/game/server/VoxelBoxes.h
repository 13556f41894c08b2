// What the server keeps of the entities built into the voxel world:
//   voxel boxes     every placed object's integer voxel box (maxima
//                   exclusive) in the multi-level hash of six levels, so
//                   that voxel code can ask which entity occupies a voxel
//                   (building tools, ladders, mods, burning voxels)
//   block entities  voxel position -> entity (an object's electronic node)
//   touched voxels  the voxel positions that spreading fire reached since
//                   the last tick, each once, in x, y, z order (the voxel
//                   world's fire rule reports the blocks of placed objects
//                   to the burn listener, which these boxes are); the tick
//                   hurts the one entity at each and empties the set
//
// Filing refuses what the hash cannot hold sensibly, with a log line: a box
// without a voxel (an extent of 0 or less on an axis; the hash would file
// it at level 0, which no search walks alone), and a box that would take
// more than maxCells cells at its own level (only boxes of the coarsest
// level can: a cube of 1024 voxels a side takes 32768 cells of 32). Filing
// an entity that is filed already replaces its old filing; a refused box
// leaves the old filing as it was.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "voxel/world/EntityControl.h"

template <class Box, class T, class Dim, bool b, int Levels>
class CMultiLevelHashTable;
class IntDimensionalInterface;

namespace QelGame {

class Entity;

class VoxelBoxes : public COstrelBurnListener {
public:
    using Table = CMultiLevelHashTable<CIntBox, Entity*, IntDimensionalInterface, true, 6>;
    // Voxel positions ordered by x, then y, then z.
    struct VoxelOrder {
        bool operator()(const CIVector3& a, const CIVector3& b) const { return a.less(b); }
    };
    using VoxelSet = std::set<CIVector3, VoxelOrder>;

    static constexpr int64_t maxCells = 32768;

    VoxelBoxes();
    ~VoxelBoxes() override;
    VoxelBoxes(const VoxelBoxes&) = delete;
    VoxelBoxes& operator=(const VoxelBoxes&) = delete;

    // ---- voxel boxes. False (logged) for a refused box; null is refused
    // silently.
    bool addToVoxelStructure(Entity* entity, const CIntBox& box);
    // An entity that is not filed changes nothing.
    void removeFromVoxelStructure(Entity* entity);
    // The entity whose box holds the voxel when exactly one box does, else
    // null. Allocates nothing.
    Entity* searchInVoxelStructure(const CIVector3& voxel) const;
    bool isFiled(Entity* entity) const;
    Table* getTable() const { return m_table.get(); }

    // ---- block entities. A position filed already keeps its entity.
    void setBlockEntity(const CIVector3& voxel, Entity* entity);
    // The entity filed at the position (null when none); its voxel mesh
    // module, when it has one, is told that its electronic state is asked.
    Entity* getBlockEntity(const CIVector3& voxel) const;
    // Erases the position's entry whatever entity it holds (the entity is
    // not looked at).
    void removeBlockEntities(const CIVector3& voxel, Entity* entity);
    int getBlockEntityCount() const { return static_cast<int>(m_blockEntities.size()); }

    // An entity that goes: its filing and the block entity entries that
    // name it go too, so nothing is left pointing at it.
    void forgetEntity(Entity* entity);

    // ---- touched voxels.
    void addVoxelTouch(const CIVector3& voxel) { m_touched.insert(voxel); }
    // The fire rule's report: the voxel is touched.
    void placeholderBurning(const CIVector3& voxel) override { addVoxelTouch(voxel); }
    const VoxelSet& getTouchedVoxels() const { return m_touched; }
    // The one entity at the voxel takes 5 points of burn damage (type 8)
    // through its first-person game rules; nothing happens without one
    // entity there or without such rules.
    void hurtEntityAtVoxel(const CIVector3& voxel);
    // hurtEntityAtVoxel for every touched voxel in the set's order, then the
    // set is emptied (a voxel touched meanwhile waits for the next tick).
    void hurtTouchedEntities();

    static constexpr float burnDamage = 5.0f;
    static constexpr int burnDamageType = 8;

private:
    qel_refptr<Table> m_table;
    std::map<CIVector3, Entity*, VoxelOrder> m_blockEntities; // not held
    VoxelSet m_touched;
};

} // namespace QelGame
