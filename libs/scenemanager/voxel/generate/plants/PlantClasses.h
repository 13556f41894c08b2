// Class codes of the plant model classes (the first word of each type code;
// the other words are 0), registered with CRTTIManager in PlantClasses.cpp.
#pragma once

#include "io/ClassRegistry.h"

namespace plant_classes {
constexpr int kAnimatedSpline = 20100;
constexpr int kValueDefinition = 20101;
constexpr int kVectorDefinition = 20102;
constexpr int kElement = 20103;
constexpr int kExtrusion = 20104;
constexpr int kRingElement = 20105;
constexpr int kPlant = 20106;
constexpr int kSingleElement = 20107;
} // namespace plant_classes
