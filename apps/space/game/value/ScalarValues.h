// The scalar value modules: sums, products and blends of floats, wrapping
// sums and products of ints, and the choice between two values by a bool.
// Inputs are read in a fixed order and only where the result needs them; an
// input that is not connected counts as 0, false or the zero vector.
#pragma once

#include "math/Vector.h"
#include "movement/ModulInputs.h"
#include "value/ValueModul.h"

namespace QelGame {

class AddFloatModul : public ValueModul<AddFloatModul, float> {
    ORB_VALUE_MODUL(AddFloatModul, float, 5345923, u"Math/Float")
    ORB_MODUL_INPUT(float, Source1, 0.0f)
    ORB_MODUL_INPUT(float, Source2, 0.0f)
};

// Source1 times Source2; without Source2 the product is Source1 * 0.
class MulFloatModul : public ValueModul<MulFloatModul, float> {
    ORB_VALUE_MODUL(MulFloatModul, float, 23948974, u"Math/Float")
    ORB_MODUL_INPUT(float, Source1, 0.0f)
    ORB_MODUL_INPUT(float, Source2, 0.0f)
};

// Source1 * (1 - Value) + Source2 * Value; Value is not clamped.
class BlendFloatModul : public ValueModul<BlendFloatModul, float> {
    ORB_VALUE_MODUL(BlendFloatModul, float, 43909744, u"Math/Float")
    ORB_MODUL_INPUT(float, Source1, 0.0f)
    ORB_MODUL_INPUT(float, Source2, 0.0f)
    ORB_MODUL_INPUT(float, Value, 0.0f)
};

// 32-bit two's complement sums and products: they wrap.
class AddIntModul : public ValueModul<AddIntModul, int> {
    ORB_VALUE_MODUL(AddIntModul, int, 5379543, u"Math/Int")
    ORB_MODUL_INPUT(int, Source1, 0)
    ORB_MODUL_INPUT(int, Source2, 0)
};

// Without Source2 the product is 0; Source1 is read either way.
class MulIntModul : public ValueModul<MulIntModul, int> {
    ORB_VALUE_MODUL(MulIntModul, int, 45324533, u"Math/Int")
    ORB_MODUL_INPUT(int, Source1, 0)
    ORB_MODUL_INPUT(int, Source2, 0)
};

// True when Input is connected and true, else False; only the chosen input
// is read.
class BoolToFloatModul : public ValueModul<BoolToFloatModul, float> {
    ORB_VALUE_MODUL(BoolToFloatModul, float, 85574451, u"Math/Bool")
    ORB_MODUL_INPUT(bool, Input, false)
    ORB_MODUL_INPUT(float, False, 0.0f)
    ORB_MODUL_INPUT(float, True, 0.0f)
};

class BoolToIntModul : public ValueModul<BoolToIntModul, int> {
    ORB_VALUE_MODUL(BoolToIntModul, int, 5983756, u"Math/Bool")
    ORB_MODUL_INPUT(bool, Input, false)
    ORB_MODUL_INPUT(int, False, 0)
    ORB_MODUL_INPUT(int, True, 0)
};

class BoolToVector3Modul : public ValueModul<BoolToVector3Modul, CVector3> {
    ORB_VALUE_MODUL(BoolToVector3Modul, CVector3, 459375604, u"Math/Bool")
    ORB_MODUL_INPUT(bool, Input, false)
    ORB_MODUL_INPUT(CVector3, False, )
    ORB_MODUL_INPUT(CVector3, True, )
};

} // namespace QelGame
