// Class codes of the plant model classes and their registration.
#include "voxel/generate/plants/PlantClasses.h"

#include "voxel/generate/plants/PlantModel.h"
#include "voxel/generate/plants/PlantValues.h"

// CValueDefinition also states its code in its own TYPECODE constant; the build stops if that
// differs from the number registered here, 20101.
static_assert(CValueDefinition::TYPECODE == plant_classes::kValueDefinition);

// A code names the exact class, so the element subclasses answer with their own number and not
// with that of CALElement.
SCode CAnimatedSpline::GetTypeCode() { return SCode(plant_classes::kAnimatedSpline); }
SCode CValueDefinition::GetTypeCode() { return SCode(plant_classes::kValueDefinition); }
SCode CVectorDefinition::GetTypeCode() { return SCode(plant_classes::kVectorDefinition); }
SCode CALElement::GetTypeCode() { return SCode(plant_classes::kElement); }
SCode CALExtrusion::GetTypeCode() { return SCode(plant_classes::kExtrusion); }
SCode CALRingElement::GetTypeCode() { return SCode(plant_classes::kRingElement); }
SCode CALPlant::GetTypeCode() { return SCode(plant_classes::kPlant); }
SCode CALSingleElement::GetTypeCode() { return SCode(plant_classes::kSingleElement); }

// Each class is registered under the same constant its GetTypeCode answers, so a code taken from
// an object leads back to its class. A new plant class needs both lines.
QEL_REGISTER_CLASS(CAnimatedSpline, SCode(plant_classes::kAnimatedSpline));
QEL_REGISTER_CLASS(CValueDefinition, SCode(plant_classes::kValueDefinition));
QEL_REGISTER_CLASS(CVectorDefinition, SCode(plant_classes::kVectorDefinition));
QEL_REGISTER_CLASS(CALElement, SCode(plant_classes::kElement));
QEL_REGISTER_CLASS(CALExtrusion, SCode(plant_classes::kExtrusion));
QEL_REGISTER_CLASS(CALRingElement, SCode(plant_classes::kRingElement));
QEL_REGISTER_CLASS(CALPlant, SCode(plant_classes::kPlant));
QEL_REGISTER_CLASS(CALSingleElement, SCode(plant_classes::kSingleElement));
