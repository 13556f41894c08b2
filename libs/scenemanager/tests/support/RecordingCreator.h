// A placement receiver that records what placed objects register: objects
// with variant and position, spawn records, and the height queries (a flat
// or a sloped terrain of its own).
#pragma once

#include <vector>

#include "voxel/generate/population/PlacedObjects.h"

namespace scenetest {

class RecordingCreator : public COzeCreatorInterface {
public:
    struct Object {
        COstrelEntity* object;
        int variant;
        CVector3 position;
    };

    // Terrain height at (x, z): ground + slope * x.
    float ground = 20.0f;
    float slope = 0.0f;

    std::vector<Object> objects;
    std::vector<TCreateGameEntity> entities;
    int heightQueries = 0;

    void addEntity(const TCreateGameEntity& record) override { entities.push_back(record); }
    float getHeight(const CVector3& p) override
    {
        ++heightQueries;
        return ground + slope * p.x;
    }
    int getVoxelHeight(int x, int, int) override { return static_cast<int>((ground + slope * x / 4.0f) * 4.0f); }

protected:
    void storeObject(COstrelEntity* object, int variant, const CVector3& position) override
    {
        objects.push_back({object, variant, position});
    }
};

} // namespace scenetest
