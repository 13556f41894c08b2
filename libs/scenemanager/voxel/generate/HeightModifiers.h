// Height modifiers of the terrain generators of versions 2 and 3: small
// counted objects that map what a generator computed for one column (a
// TModifierSample) to a new surface height, and the step managers that
// hold them in steps chosen and blended by the column's climate.
//
// All of them are built by the generator's constructor on the main thread
// (a step modifier reads its template image there) and only read
// afterwards, from any number of worker threads at once.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/Array.h"
#include "containers/Array2D.h"
#include "containers/GrowList.h"
#include "core/QelOB.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CQelBitmap;

// What a generator computed for one column, as the modifiers read it.
struct TModifierSample {
    float height;      // the column height before modification (world units)
    float noiseValue;  // the combined shape value before scaling
    float baseLevel;
    float waterLevel;
    float worldHeight;
    float relief;
    float riverFactor; // 0..1, 0 outside rivers
    float riverBed;    // height of the river bed
    float detail;      // the weighted sum of the fine detail noises
    float position[3];       // before warping
    float warpedPosition[3];
    float detailNoise[5];    // fine 2D noises minus 0.5, finest first
    float shapeNoise[4];     // 2D noises at 1/64, 1/128, 1/256, 1/512
};
static_assert(sizeof(TModifierSample) == 24 * sizeof(float), "the sample is 24 floats");

class CBaseModifier : public ReferenceQelOB {
public:
    // The new height (world units) for the sample. Only reads.
    virtual float modify(const TModifierSample& sample) const = 0;
};

using CModifierList = CGrowList<CBaseModifier, GrowPolicyReference>;

// The identity: the sample's height unchanged.
class CDefaultModifier : public CBaseModifier {
public:
    CQelString getClassName() override { return CQelString(u"CDefaultModifier"); }
    float modify(const TModifierSample& sample) const override;
};

// The column's own shape noises under other weights, river beds blended in.
class CFrequencyModifier : public CBaseModifier {
public:
    CQelString getClassName() override { return CQelString(u"CFrequencyModifier"); }
    float modify(const TModifierSample& sample) const override;

    float blend = 0.0f; // not read by modify
    float weights[4] = {0.05f, 0.15f, 0.35f, 0.5f};
};

// A profile lookup: the height above the water, as a fraction of the range
// up to the world height, is mapped through a profile read from a template
// image (one entry per image column).
class CStepModifier : public CBaseModifier {
public:
    // Reads the template (load).
    explicit CStepModifier(const CQelString& path);
    // An empty profile, for setProfile.
    CStepModifier() = default;
    CQelString getClassName() override { return CQelString(u"CStepModifier"); }
    float modify(const TModifierSample& sample) const override;

    // The profile of the image at path (a content name or a disk path): per
    // column, 1 - (r + 1) / height for the first row r from the top whose
    // first component exceeds 0.5 (0 without one), then smoothed. An image
    // that cannot be read leaves an empty profile, with a log line; a
    // modifier whose profile has fewer than two entries returns the
    // sample's height.
    void load(const CQelString& path);
    // The unsmoothed profile of the pixels (row 0 at the top).
    void setProfileFromPixels(const Array2D<CVector4>& pixels);
    // The same profile read from the bitmap a row at a time.
    void setProfileFromBitmap(CQelBitmap& bitmap);
    // The profile as given (lastIndex follows).
    void setProfile(const float* values, int count);

    const Array<float>& getProfile() const { return profile; }
    float getLastIndex() const { return lastIndex; }

    float profileScale = 1.0f;
    // How much of the modifier's own noise shape replaces the incoming
    // height before the lookup (0: none).
    float blend = 0.0f;
    float weights[4] = {0.05f, 0.15f, 0.35f, 0.5f};

private:
    Array<float> profile;
    float lastIndex = -1.0f;
};

// A weighted mean of other modifiers (the plain weighted sum when the
// weights add up to 0; 0 without children).
class CLayerModifier : public CBaseModifier {
public:
    CQelString getClassName() override { return CQelString(u"CLayerModifier"); }
    float modify(const TModifierSample& sample) const override;

    // Appends the modifier (not null; a reference is taken) with its weight.
    void addModifier(CBaseModifier* modifier, float weight);
    int getChildCount() const { return children.getCount(); }

private:
    CModifierList children;
    std::vector<float> weights;
};

// The steps of a generator: step k is the pair (modifiersA[k],
// modifiersB[k]) with its weights; a null side leaves the height as it is.
// The generators read the fields directly.
class CStepManager : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"CStepManager"); }

    // A step with a null A side of weight 1 and m (may be null) of weight w.
    void addStep(CBaseModifier* m, float w);
    // A step with both sides (either may be null).
    void addStep(CBaseModifier* a, float weightA, CBaseModifier* b, float weightB);

    CModifierList modifiersA;
    CModifierList modifiersB;
    float lastIndex = -1.0f; // count - 1
    std::vector<float> weightsA;
    std::vector<float> weightsB;
    int32_t count = 0;
};

// A step manager's height for a column of the climate: the two steps
// around climate x lastIndex (the last two at climate 1), each the blend
// (1 - g) A + g B of its sides (a null side gives the sample's height),
// blended by the cosine of the climate's fraction. A manager of fewer than
// two steps gives the sample's height.
float stepManagerHeight(const CStepManager& manager, float climate, float g, const TModifierSample& sample);

// Smooths values in place with a nine-tap kernel (weights 0.05, 0.09, 0.12,
// 0.15, 0.16, 0.15, 0.12, 0.09, 0.05, summing to 0.98; taps before the start
// read 0, taps past the end the last value), moved towards the smoothed
// value by factor.
void smoothProfile(Array<float>& values, float factor);

// The shape value of a weight set for a sample, with the sample's river
// bed blended in by its river factor.
float modifierShapeHeight(const float weights[4], const TModifierSample& sample);
