// Class codes of the archivable engine classes (registered with CRTTIManager
// in EngineClasses.cpp). The procedural textures use the codes from 4110 on.
#pragma once

#include "io/ClassRegistry.h"

namespace engine_classes {
constexpr int kMaterial = 4100;
constexpr int kSimpleTexture = 4101;
constexpr int kOneTexture = 4102;
constexpr int kOneStage = 4103;
constexpr int kELine = 4105;
} // namespace engine_classes
