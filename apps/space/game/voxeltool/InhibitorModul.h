// Enters its entity, while the entity is in the world, into the server's
// inhibitor registry with a radius (24 without a source): the campfire's
// ring within which the server's free-distance query answers 0.
#pragma once

#include "modul/EntityModulContainer.h"
#include "voxeltool/ToolSources.h"

namespace QelGame {

class InhibitorModul : public EntityModulContainer {
public:
    static constexpr float defaultRadius = 24.0f;

    explicit InhibitorModul(EntityClass* owner) : EntityModulContainer(owner) {}

    CQelString getClassName() override { return CQelString(u"InhibitorModul"); }
    // The container's handling, then into the game server's registry (an
    // entity already filed keeps its first module).
    void createEntity(EntityInterface* entity) override;
    // Out of the registry, then the container's handling.
    void destroyEntity(EntityInterface* entity) override;

    ORB_TOOL_SOURCE(float, Radius, defaultRadius)
};

} // namespace QelGame
