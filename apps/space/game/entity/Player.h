// Entities driven from code instead of through modules: a monster with no
// behaviour of its own, and a player that walks, turns and jumps by its key
// mask.
#pragma once

#include <cstdint>

#include "entity/Entity.h"

namespace QelGame {

class Monster : public Entity {
public:
    explicit Monster(ServerCore* server) : Entity(server) {}
    CQelString getClassName() override { return CQelString(u"Monster"); }
};

class Player : public Monster {
public:
    // The model, skeleton and placement a player starts with.
    static constexpr const char16_t* modelFile = u"models/personen/BodySkelet4SkinLow3.qel3d";
    static constexpr const char16_t* skeletFile = u"models/personen/NewFigure2Skelet.qel3d";
    static constexpr float walkSpeed = 4.0f;
    static constexpr float jumpImpulse = 512.0f;
    // Degrees per second of the turn keys.
    static constexpr float turnSpeed = 90.0f;

    // The view is not held.
    Player(ServerCore* server, NetPlayer* view) : Monster(server), m_view(view) {}
    // The view lets go of the entity first.
    ~Player() override;
    CQelString getClassName() override { return CQelString(u"Player"); }

    virtual void setKeys(uint64_t keys) { m_keys = keys; }
    uint64_t getKeys() const { return m_keys; }
    NetPlayer* getView() const { return m_view; }

    // Every tick: the self-move of the walking keys (backward wins), the
    // turn keys, the jump impulse while jump is held.
    void think(double seconds) override;
    // A world object at the origin for the view, the figure precached and
    // set, the box, player movement and the start position.
    void create() override;
    NetPlayer* ei_getPlayer() override { return m_view; }

private:
    NetPlayer* m_view;
    uint64_t m_keys = 0;
};

} // namespace QelGame
