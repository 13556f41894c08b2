// The vector value modules: sums, blends, scalings and compositions of 3- and
// 4-component vectors, and the dot product, lengths, normal and angle
// derived from them. Every input that is not connected counts as 0 or the
// zero vector (so a scaling without "Scal" gives the zero vector). Results
// are computed in single precision from the inputs' components.
#pragma once

#include "math/Vector.h"
#include "movement/ModulInputs.h"
#include "value/ValueModul.h"

namespace QelGame {

class AddVector3Modul : public ValueModul<AddVector3Modul, CVector3> {
    ORB_VALUE_MODUL(AddVector3Modul, CVector3, 4067463, u"Math/Vector")
    ORB_MODUL_INPUT(CVector3, Source1, )
    ORB_MODUL_INPUT(CVector3, Source2, )
};

class AddVector4Modul : public ValueModul<AddVector4Modul, CVector4> {
    ORB_VALUE_MODUL(AddVector4Modul, CVector4, 74568204, u"Math/Vector")
    ORB_MODUL_INPUT(CVector4, Source1, )
    ORB_MODUL_INPUT(CVector4, Source2, )
};

// Source1 * (1 - Value) + Source2 * Value; Value is not clamped.
class BlendVector3Modul : public ValueModul<BlendVector3Modul, CVector3> {
    ORB_VALUE_MODUL(BlendVector3Modul, CVector3, 240335678, u"Math/Vector")
    ORB_MODUL_INPUT(CVector3, Source1, )
    ORB_MODUL_INPUT(CVector3, Source2, )
    ORB_MODUL_INPUT(float, Value, 0.0f)
};

class BlendVector4Modul : public ValueModul<BlendVector4Modul, CVector4> {
    ORB_VALUE_MODUL(BlendVector4Modul, CVector4, 3568944, u"Math/Vector")
    ORB_MODUL_INPUT(CVector4, Source1, )
    ORB_MODUL_INPUT(CVector4, Source2, )
    ORB_MODUL_INPUT(float, Value, 0.0f)
};

class ScalVector3Modul : public ValueModul<ScalVector3Modul, CVector3> {
    ORB_VALUE_MODUL(ScalVector3Modul, CVector3, 469850436, u"Math/Vector")
    ORB_MODUL_INPUT(CVector3, Source, )
    ORB_MODUL_INPUT(float, Scal, 0.0f)
};

class ScalVector4Modul : public ValueModul<ScalVector4Modul, CVector4> {
    ORB_VALUE_MODUL(ScalVector4Modul, CVector4, 4574540, u"Math/Vector")
    ORB_MODUL_INPUT(CVector4, Source, )
    ORB_MODUL_INPUT(float, Scal, 0.0f)
};

class ComposeVector3Modul : public ValueModul<ComposeVector3Modul, CVector3> {
    ORB_VALUE_MODUL(ComposeVector3Modul, CVector3, 5369324, u"Math/Vector")
    ORB_MODUL_INPUT(float, X, 0.0f)
    ORB_MODUL_INPUT(float, Y, 0.0f)
    ORB_MODUL_INPUT(float, Z, 0.0f)
};

class ComposeVector4Modul : public ValueModul<ComposeVector4Modul, CVector4> {
    ORB_VALUE_MODUL(ComposeVector4Modul, CVector4, 4803256, u"Math/Vector")
    ORB_MODUL_INPUT(float, X, 0.0f)
    ORB_MODUL_INPUT(float, Y, 0.0f)
    ORB_MODUL_INPUT(float, Z, 0.0f)
    ORB_MODUL_INPUT(float, W, 0.0f)
};

class DotVector3Modul : public ValueModul<DotVector3Modul, float> {
    ORB_VALUE_MODUL(DotVector3Modul, float, 375053, u"Math/Vector")
    ORB_MODUL_INPUT(CVector3, Source1, )
    ORB_MODUL_INPUT(CVector3, Source2, )
};

class LengthVector3Modul : public ValueModul<LengthVector3Modul, float> {
    ORB_VALUE_MODUL(LengthVector3Modul, float, 7844644, u"Math/Vector")
    ORB_MODUL_INPUT(CVector3, Source, )
};

// w counts like the other components.
class LengthVector4Modul : public ValueModul<LengthVector4Modul, float> {
    ORB_VALUE_MODUL(LengthVector4Modul, float, 57429863, u"Math/Vector")
    ORB_MODUL_INPUT(CVector4, Source, )
};

// Source divided by its length; a vector shorter than 0.00001 passes
// unchanged.
class NormalizeVector3Modul : public ValueModul<NormalizeVector3Modul, CVector3> {
    ORB_VALUE_MODUL(NormalizeVector3Modul, CVector3, 78457434, u"Math/Vector")
    ORB_MODUL_INPUT(CVector3, Source, )
};

// The angle between the two inputs in degrees, each normalised as above; the
// dot product is limited to -1..1 first, so rounding never gives NaN. A zero
// input gives 90.
class AngleVector3Modul : public ValueModul<AngleVector3Modul, float> {
    ORB_VALUE_MODUL(AngleVector3Modul, float, 25583843, u"Math/Vector")
    ORB_MODUL_INPUT(CVector3, Source1, )
    ORB_MODUL_INPUT(CVector3, Source2, )
};

} // namespace QelGame
