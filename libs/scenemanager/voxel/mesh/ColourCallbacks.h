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

// Stone and sandstone: brightness from the first noise at the position
// scaled by firstScale, a green and blue tint from the second noise at 1/32
// of the position.
class CMottledMaterialCallback : public COstrelMaterialCallback {
public:
    bool usesVertexColor() override { return true; }
    void computeVertexColor(const TOstrelVertexContext* context, COstrelPaintVertex& vertex) override;

protected:
    CMottledMaterialCallback(COstrelController* owner, const CVector3& firstScale);

private:
    CVector3 m_firstScale;
    CFractalValueNoise m_first;
    CFractalValueNoise m_second;
};

// Tall streaks: the brightness varies four times faster across x and z than
// along y.
class CStoneMaterialCallback : public CMottledMaterialCallback {
public:
    explicit CStoneMaterialCallback(COstrelController* owner)
        : CMottledMaterialCallback(owner, CVector3(0.125f, 0.03125f, 0.125f))
    {
    }
    CQelString getClassName() override { return CQelString(u"CStoneMaterialCallback"); }
};

// Flattened patches: the brightness varies twice as fast along y as across.
class CSandstoneMaterialCallback : public CMottledMaterialCallback {
public:
    explicit CSandstoneMaterialCallback(COstrelController* owner)
        : CMottledMaterialCallback(owner, CVector3(0.125f, 0.25f, 0.125f))
    {
    }
    CQelString getClassName() override { return CQelString(u"CSandstoneMaterialCallback"); }
};
