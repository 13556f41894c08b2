// Value sources that make values instead of reading them: a random int in a
// range, and a float that follows the game time (constant, half sine arch,
// ramp, noise, square wave, blend, scaled blend).
#pragma once

#include "modul/EntityModulContainer.h"
#include "modul/Value.h"

namespace QelGame {

class RandomInt : public EntityModulContainer, public IValue<int> {
public:
    explicit RandomInt(EntityClass* owner) : EntityModulContainer(owner) {}

    // A value from min to max - 1; min when max is not above min.
    int getValue(Entity* entity) override;

    int min = 0;
    int max = 16;
};

class FloatFunction : public EntityModulContainer, public IValue<float> {
public:
    enum Kind { fkTop = 0, fkBottom = 1, fkSine = 2, fkRamp = 3, fkNoise = 4, fkSquare = 5, fkBlend = 6,
                fkScaledBlend = 7 };

    explicit FloatFunction(EntityClass* owner) : EntityModulContainer(owner) {}

    // x = game time / period, f its fractional part; a period of 0 or less,
    // or one that is no number, gives x = f = 0. Kinds outside 0..7 give 0.
    float getValue(Entity* entity) override;

    // The inputs (not held); without one, the value in brackets.
    IValue<float>* period = nullptr; // (1)
    IValue<float>* top = nullptr;    // (1)
    IValue<float>* bottom = nullptr; // (0)
    IValue<float>* blend = nullptr;  // (0)
    IValue<float>* factor = nullptr; // (1)
    IValue<int>* kind = nullptr;     // (0)
};

// A bare module kind without behaviour of its own.
class AIModul : public EntityModul {
public:
    explicit AIModul(EntityClass* owner) : EntityModul(owner) {}
};

} // namespace QelGame
