// What a voxel tool hands its shape generator: who uses the tool, where the
// generator came from, the grid and state the generator chose, the facing
// and the ray direction. The use action fills it with the defaults below.
#pragma once

#include <cstdint>

#include "math/Vector.h"

namespace QelGame {

class Entity;
class EntityModul;
class CShapeGenerator;

struct SShapeToolParams {
    // The tool's holder (null without).
    Entity* user = nullptr;
    // The entity in the holder's use slot whose shape module gave the
    // generator, and that module; null otherwise.
    Entity* slotEntity = nullptr;
    EntityModul* shapeModul = nullptr;
    int32_t reserved0 = 0;
    CShapeGenerator* generator = nullptr;
    CIVector3 gridStep{4, 4, 4};
    int32_t state = 0;
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    // 0 toward -x, 1 toward +z, 2 toward +x, 3 toward -z.
    int32_t facing = 0;
    // The normalised ray direction.
    CVector3 direction{1.0f, 0.0f, 0.0f};
};

} // namespace QelGame
