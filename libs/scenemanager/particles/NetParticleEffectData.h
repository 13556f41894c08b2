// The parameter record of particle effects, as content and mods fill it and
// the client hands it on: copied whole by value into sprite effects
// (ParticleEffect) and free-particle classes. Pairs are minimum, maximum.
// Every field may hold any value (NaN, infinities, negative counts): the
// readers guard what they divide by, loop over or convert to integers.
#pragma once

#include <cstdint>

#include "math/Vector.h"

struct NetParticleEffectData {
    CVector3 Size{1.0f, 1.0f, 1.0f};
    float ParticleSize[4] = {0.0625f, 0.0625f, 0.0625f, 0.0625f};
    float ParticleSpeed[2] = {2.0f, 2.0f};
    float RandomAcceleration[2] = {0.0f, 0.0f};  // no accessor in the mods' binding
    float LifeTime[2] = {0.5f, 1.0f};
    float Reserved[2] = {24.0f, 32.0f};          // no accessor, not read
    float RotationSpeed[2] = {16.0f, 90.0f};
    float Alpha[2] = {1.0f, 1.0f};
    float ParticleCount[2] = {10.0f, 20.0f};
    float OpenRadius[2] = {0.0f, 32.0f};
    float FirstImage[2] = {0.0f, 0.0f};          // no accessor
    bool Quadratic = true;
    float Disturbance = 0.0f;
    float DisturbanceFactor = 0.2f;
    int32_t Orientation = 0;
    bool Collision = false;
    int32_t Images[2] = {1, 1};
    float UVRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    CVector3 Gravity{0.0f, -9.81f, 0.0f};
    float AffectByWind = 0.0f;
    float DecreaseSizeTime = 0.25f;
    float FadeOutTime = 0.0f;
    float FadeInTime = 0.0f;
    bool UseLine = false;
    int32_t TrailSteps = 5;
    float TrailTimeLength = 0.25f;
    bool UseMaxHeight = false;
    float MaxHeight = 2.0f;
    float MaxSpeed = 16.0f;
    float CreationRadius = 0.0f;
    bool Physic = true;
    int32_t TextureIndices = 0;
};
