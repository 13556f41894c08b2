// The module of a pattern class that builds its tree into the world: when
// an entity of the class enters the world it takes the box between the
// Voxel_Origin and the Voxel_Target object, plans the tree once, paints it
// into a canvas block by block (64 x 64 x 64 voxels) and writes every block
// to the world, which empties what the tree does not paint. An entity
// paints once: a saved flag keeps a loaded or dropped one from painting
// again. This is the only part of the pattern code that reaches the server
// and the world.
#pragma once

#include <cstdint>

#include "math/Box.h"
#include "modul/EntityModulContainer.h"
#include "property/PropertySlot.h"

namespace QelGame {

class CPattern_Base;
class Server;

class CPattern_Root_Generator : public EntityModulContainer {
public:
    static constexpr int classNumber = 76532799;
    // Voxels a block of the run holds per axis.
    static constexpr int kBlockSize = 64;

    explicit CPattern_Root_Generator(EntityClass* owner) : EntityModulContainer(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CPattern_Root_Generator"); }
    CQelString getCategory() override { return CQelString(u"Dungeon"); }
    // Parent "EntityModulContainer": "Target".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The children's items, then "<name>Painted" (saved).
    void doRegister(CNodeDescription* stateDescription) override;
    // The run; not passed on to the children.
    void createEntity(EntityInterface* entity) override;
    void destroyEntity(EntityInterface* /*entity*/) override {}

    CPattern_Base* getTarget() const { return m_target; }
    void setTarget(CPattern_Base* target) { m_target = target; }
    // Whether the entity's root generator has painted.
    bool hasPainted(Entity* entity);

    // The run into the box on the server's world; false when nothing was
    // written. Blocks that are locked are left out and counted.
    bool build(Entity* entity, Server* server, const CIntBox& box);
    int getSkippedBlocks() const { return m_skippedBlocks; }

private:
    CPattern_Base* m_target = nullptr; // not held
    PropertySlot<bool> m_painted;
    int m_skippedBlocks = 0;
};

} // namespace QelGame
