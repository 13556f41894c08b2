#include "voxel/generate/HeightModifiers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bitmap/QelBitmap.h"
#include "core/Log.h"
#include "software/BinCanvas.h"
#include "voxel/generate/GeneratorMath.h"

using generator_math::cosineWeight;
using generator_math::kPi;

float modifierShapeHeight(const float w[4], const TModifierSample& s)
{
    const float V = ((w[0] * s.detail + (w[0] * s.shapeNoise[0] + w[1] * s.shapeNoise[1] + w[2] * s.shapeNoise[2] +
                                         w[3] * s.shapeNoise[3])) -
                     0.3f) /
                        0.7f * s.relief +
                    s.baseLevel;
    const float r = cosineWeight(s.riverFactor);
    return V * (1.0f - r) + r * s.riverBed;
}

float CDefaultModifier::modify(const TModifierSample& sample) const { return sample.height; }

float CFrequencyModifier::modify(const TModifierSample& sample) const
{
    return modifierShapeHeight(weights, sample);
}

CStepModifier::CStepModifier(const CQelString& path) { load(path); }

void CStepModifier::setProfile(const float* values, int count)
{
    if (profile.size() != count)
        profile.setSize(count);
    for (int i = 0; i < count; ++i)
        profile[i] = values[i];
    lastIndex = static_cast<float>(count - 1);
}

namespace {

// Per column of a w x h image, 1 - (r + 1) / h for its first row r from the
// top whose first component exceeds 0.5 (0 without one). rowAt(r) gives row
// r's w pixels; rows are asked for from the top, as far as a column is still
// without its row.
template <class RowAt>
void profileOfRows(Array<float>& profile, int w, int h, RowAt rowAt)
{
    if (profile.size() != w)
        profile.setSize(w);
    for (int x = 0; x < w; ++x)
        profile[x] = 0.0f;
    std::vector<bool> found(size_t(w), false);
    int left = w;
    for (int r = 0; r < h && left > 0; ++r) {
        const CVector4* row = rowAt(r);
        for (int x = 0; x < w; ++x)
            if (!found[size_t(x)] && row[x].x > 0.5f) {
                profile[x] = 1.0f - static_cast<float>(r + 1) / static_cast<float>(h);
                found[size_t(x)] = true;
                --left;
            }
    }
}

} // namespace

void CStepModifier::setProfileFromPixels(const Array2D<CVector4>& pixels)
{
    const int w = pixels.getData() ? pixels.width() : 0;
    profileOfRows(profile, w, pixels.height(), [&](int r) { return &pixels.get(0, r); });
    lastIndex = static_cast<float>(w - 1);
}

void CStepModifier::setProfileFromBitmap(CQelBitmap& bitmap)
{
    // A row at a time: a template may be as large as any image (8192 x
    // 8192), and as one array of float pixels that would be 1 GB.
    const int w = std::max(0, bitmap.getWidth());
    Array2D<CVector4> row;
    profileOfRows(profile, w, bitmap.getHeight(), [&](int r) {
        bitmap.getAsArrayVecRect(row, nullptr, CIntRect(0, r, w, r + 1), false);
        return &row.get(0, 0);
    });
    lastIndex = static_cast<float>(w - 1);
}

void CStepModifier::load(const CQelString& path)
{
    CBinCreator creator;
    qel_refptr<CQelBitmap> bitmap = creator.createBitmap();
    bitmap->loadFromFile(path, true, true, 0);
    // An image that cannot be read is reported by the bitmap loader; its
    // missing-image pattern is no profile.
    if (bitmap->getLoadFailed())
        setProfile(nullptr, 0);
    else
        setProfileFromBitmap(*bitmap);
    smoothProfile(profile, 1.0f);
    if (profile.size() == 1)
        qelLogLine(u"Height template '" + path + u"' is one pixel wide: its step keeps the heights it is given");
}

float CStepModifier::modify(const TModifierSample& s) const
{
    const int n = profile.size();
    if (n < 2)
        return s.height;
    const float c = cosineWeight(blend);
    const float H = (1.0f - c) * s.height + c * modifierShapeHeight(weights, s);
    const float range = s.worldHeight - s.waterLevel;
    const float e = (H - s.waterLevel) / range;
    // Below the water level (and for a height that is not a number) the
    // height passes unchanged.
    if (!(e >= 0.0f))
        return H;
    const float scaled = e * profileScale;
    const float t = scaled > 1.0f ? lastIndex : std::fmin(scaled * lastIndex, lastIndex);
    float value;
    if (!(t >= 0.0f)) {
        value = profile[0];
    } else {
        int i = static_cast<int>(t);
        const float f = t - static_cast<float>(i);
        if (i > n - 2)
            i = n - 2;
        const float w = cosineWeight(f);
        value = (1.0f - w) * profile[i] + w * profile[i + 1];
    }
    return s.waterLevel + range * value;
}

void smoothProfile(Array<float>& values, float factor)
{
    const int n = values.size();
    if (n == 0)
        return;
    auto v = [&](int k) { return k < 0 ? 0.0f : (k >= n ? values[n - 1] : values[k]); };
    Array<float> sm(n);
    for (int i = 0; i < n; ++i) {
        // Every partial sum rounded to single precision, in this order.
        float a = static_cast<float>(0.05 * v(i - 4));
        a = static_cast<float>(a + 0.09 * v(i - 3));
        a = static_cast<float>(a + 0.12 * v(i - 2));
        a = static_cast<float>(a + 0.15 * v(i - 1));
        a = static_cast<float>(a + 0.16 * v(i));
        a = static_cast<float>(a + 0.15 * v(i + 1));
        a = static_cast<float>(a + 0.12 * v(i + 2));
        a = static_cast<float>(a + 0.09 * v(i + 3));
        a = static_cast<float>(a + 0.05 * v(i + 4));
        sm[i] = a;
    }
    for (int i = 0; i < n; ++i)
        values[i] = values[i] + factor * (sm[i] - values[i]);
}

float CLayerModifier::modify(const TModifierSample& sample) const
{
    const int n = children.getCount();
    if (n == 0)
        return 0.0f;
    float total = 0.0f, sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        total += weights[static_cast<size_t>(i)] * children[i]->modify(sample);
        sum += weights[static_cast<size_t>(i)];
    }
    return sum != 0.0f ? total / sum : total;
}

void CLayerModifier::addModifier(CBaseModifier* modifier, float weight)
{
    if (!modifier)
        return; // a layer never holds a null child
    children.pushBack(modifier);
    weights.push_back(weight);
}

void CStepManager::addStep(CBaseModifier* m, float w) { addStep(nullptr, 1.0f, m, w); }

void CStepManager::addStep(CBaseModifier* a, float weightA, CBaseModifier* b, float weightB)
{
    modifiersA.pushBack(a);
    modifiersB.pushBack(b);
    weightsA.push_back(weightA);
    weightsB.push_back(weightB);
    count = modifiersA.getCount();
    lastIndex = static_cast<float>(count - 1);
}

float stepManagerHeight(const CStepManager& M, float climate, float g, const TModifierSample& sample)
{
    const int n = M.count;
    if (n < 2)
        return sample.height;
    const float p = std::fmin(climate * M.lastIndex, M.lastIndex);
    int i = 0;
    float a = 0.0f;
    if (p >= 0.0f) { // a negative climate stays at step 0
        i = static_cast<int>(p);
        a = p - static_cast<float>(i);
    }
    if (i > n - 2)
        i = n - 2;
    auto side = [&](const CModifierList& list, int k) {
        const CBaseModifier* m = list[k];
        return m ? m->modify(sample) : sample.height;
    };
    float v[2];
    for (int j = 0; j < 2; ++j) {
        const float vA = side(M.modifiersA, i + j);
        const float vB = side(M.modifiersB, i + j);
        v[j] = (1.0f - g) * vA + g * vB;
    }
    const float sa = cosineWeight(a);
    return (1.0f - sa) * v[0] + sa * v[1];
}
