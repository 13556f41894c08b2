// What the terrain generator suites check against: the plain octave sum of
// the stateless value noise (as the generators' cached sums must give it),
// the figures of a reference script (tests/scripts/) that prints one
// "name value" per line, and a height-modifier sample of fixed values.
#pragma once

#include <map>
#include <sstream>
#include <string>

#include "math/Noise.h"
#include "math/Vector.h"
#include "system/TestProcesses.h"
#include "voxel/generate/HeightModifiers.h"

namespace testsupport {

// The raw octave sum (amplitude and persistence 0.5 unless given): every
// coordinate multiplied by step after each octave.
inline float plainOctaveSum(int octaves, CVector3 q, float step, float amplitude = 0.5f, float persistence = 0.5f)
{
    float sum = 0.0f, a = amplitude;
    for (int k = 0; k < octaves; ++k) {
        sum += a * interpolatedNoise3D(q);
        q = CVector3(q.x * step, q.y * step, q.z * step);
        a *= persistence;
    }
    return sum;
}

// Runs the script of tests/scripts/ under Debian's python on the file;
// false when it failed (text holds its output either way).
inline bool runReferenceScript(const std::string& script, const std::string& file, std::string& text,
                               std::map<std::string, double>& figures)
{
    text.clear();
    if (runTool({"/usr/bin/python3", std::string(ORB_SCENEMANAGER_SCRIPTS) + "/" + script, file}, &text) != 0)
        return false;
    std::istringstream in(text);
    std::string key;
    double value;
    while (in >> key >> value)
        figures[key] = value;
    return true;
}

// A column at the height: base level 40, water 96, world height 256, relief
// 100, river bed 80 (river factor 0), detail 0.1, shape noises 0.2, 0.4,
// 0.6, 0.8; the rest 0.
inline TModifierSample modifierSample(float height)
{
    TModifierSample s{};
    s.height = height;
    s.baseLevel = 40.0f;
    s.waterLevel = 96.0f;
    s.worldHeight = 256.0f;
    s.relief = 100.0f;
    s.riverBed = 80.0f;
    s.detail = 0.1f;
    const float shape[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    for (int k = 0; k < 4; ++k)
        s.shapeNoise[k] = shape[k];
    return s;
}

} // namespace testsupport
