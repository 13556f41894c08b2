// The record that the creator of a scene instance passes with the mesh: the
// instance's level (mesh mode), its visibility mask (mesh flags) and the
// distance beyond which it is not painted (negative: no limit). It is the one
// definition of these three values for the whole program: the retained
// scene of the scene graph, the scene manager's instances, the entity
// interface and the model descriptions all use it.
#pragma once

#include <cstdint>

// The level of creatures' meshes (players and monsters). The lights hear of
// levels up to it; the sun leaves it out unless "Sky Shadow Update" asks for
// monsters in its maps.
constexpr int32_t kMonsterMeshMode = 2;

struct TMeshDescription {
    int32_t m_meshmode = 0;
    int32_t m_meshflags = -1;
    float m_maxdistance = -1.0f;

    friend bool operator==(const TMeshDescription&, const TMeshDescription&) = default;
};
