// The material colour callbacks: a fixed colour (coloured glass), and the
// stone and sandstone mottling computed from the world-seeded lattice noise
// at the vertex position, so the pattern runs on across cells and blocks.
//
// The noise caches inside a callback change with every call (they never
// change a result): calls on one callback object must not overlap.
#pragma once

#include "voxel/types/MaterialCallback.h"
#include "voxel/world/GeneratorCache.h"

// The cached three-octave value noise of the callbacks (amplitude and
// persistence 0.5).
using CFractalValueNoise = TFractalNoise<3>;

class CFlatColorMaterialCallback : public COstrelMaterialCallback {
public:
    CFlatColorMaterialCallback(COstrelController* owner, const CVector3& color);
    CQelString getClassName() override { return CQelString(u"CFlatColorMaterialCallback"); }
    bool usesVertexColor() override { return true; }
    void computeVertexColor(const TOstrelVertexContext* context, COstrelPaintVertex& vertex) override;
    uint32_t getPackedColour() const { return m_packed; }

private:
    CVector3 m_color;
    uint32_t m_packed;
};

class CStoneMaterialCallback : public COstrelMaterialCallback {
public:
    explicit CStoneMaterialCallback(COstrelController* owner);
    CQelString getClassName() override { return CQelString(u"CStoneMaterialCallback"); }
    bool usesVertexColor() override { return true; }
    void computeVertexColor(const TOstrelVertexContext* context, COstrelPaintVertex& vertex) override;

private:
    CFractalValueNoise m_first;
    CFractalValueNoise m_second;
};

class CSandstoneMaterialCallback : public COstrelMaterialCallback {
public:
    explicit CSandstoneMaterialCallback(COstrelController* owner);
    CQelString getClassName() override { return CQelString(u"CSandstoneMaterialCallback"); }
    bool usesVertexColor() override { return true; }
    void computeVertexColor(const TOstrelVertexContext* context, COstrelPaintVertex& vertex) override;

private:
    CFractalValueNoise m_first;
    CFractalValueNoise m_second;
};
