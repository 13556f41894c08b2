// CMapInfo: the description of a voxel world that does not exist yet, as a
// world creation dialog fills it in. The game layer keeps it for the start
// it was given to, and the session writes it into the new world's document
// when it starts on the world (applyTo).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "text/QelString.h"
#include "voxel/world/WorldInfo.h"

class CMapInfo : public ReferenceQelOB {
public:
    CQelString name;
    int32_t seed = 0;
    // Half the world's width in units of 8 columns.
    int32_t size = 1;
    // The image of the terrain folder the landscape is made from.
    CQelString baseImage;
    float landscapeStart = 0.0f;
    float landscapeHeight = 0.0f;
    float gridSize = 0.0f;
    // The session start waits, painting, until the landscape is made.
    bool wait = false;
    // The description files of the mods the world uses.
    std::vector<CQelString> mods;

    // "halfwidth" and "halfheight": 8 x size, at least 8 and at most 1024.
    int32_t halfSize() const { return 8 * std::clamp<int32_t>(size, 1, 128); }
    void applyTo(SWorldSettings& settings) const
    {
        settings.worldName = name;
        settings.seed = seed;
        settings.halfWidth = settings.halfHeight = halfSize();
        settings.mapFile = baseImage;
        settings.landscapeStart = landscapeStart;
        settings.landscapeHeight = landscapeHeight;
        settings.gridSize = gridSize;
        settings.mods = mods;
    }
};
