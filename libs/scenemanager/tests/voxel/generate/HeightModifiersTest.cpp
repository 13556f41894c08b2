// Height modifiers and step managers: the identity, the profile lookup of a
// step modifier (below the water, above the world, between two entries,
// profiles too short to read), profiles from images that ImageMagick made,
// the smoothing, the layer's mean and the steps a manager appends; and the
// four height templates of the game folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "io/FileSystem.h"
#include "io/FolderMountScope.h"
#include "support/GeneratorChecks.h"
#include "system/TempFolderTest.h"
#include "system/TestProcesses.h"
#include "voxel/generate/HeightModifiers.h"

namespace {

constexpr float kPi = 3.1415927f;

TModifierSample sampleAt(float height) { return testsupport::modifierSample(height); }

qel_refptr<CStepModifier> stepWithProfile(std::initializer_list<float> values)
{
    qel_refptr<CStepModifier> m(new CStepModifier());
    m->setProfile(values.begin(), int(values.size()));
    return m;
}

class HeightModifiersTest : public testsupport::TempFolderTest {
protected:
    // An image drawn by ImageMagick into the temporary folder, as the
    // bitmap loader takes its path.
    CQelString magick(const std::string& name, const std::string& size, const std::string& draw)
    {
        const std::string file = (dir / name).string();
        std::string out;
        std::vector<std::string> args{"convert", "-size", size, "xc:black"};
        if (!draw.empty())
            args.insert(args.end(), {"-fill", "white", "-draw", draw});
        args.push_back(file);
        EXPECT_EQ(testsupport::runTool(args, &out), 0) << out;
        return kDiskPathMark + path(name);
    }
};

} // namespace

TEST(HeightModifiers, DefaultAndFrequencyModifiers)
{
    CDefaultModifier identity;
    for (float h : {0.0f, -3.5f, 96.0f, 1e-30f, 255.99998f, HUGE_VALF}) {
        const float got = identity.modify(sampleAt(h));
        EXPECT_EQ(std::memcmp(&got, &h, sizeof h), 0) << h;
    }

    // The shape formula of the generators with the default weights; the
    // river bed taken in by the cosine of the river factor.
    CFrequencyModifier q;
    TModifierSample s = sampleAt(123.0f);
    const float V =
        ((0.05f * 0.1f + (0.05f * 0.2f + 0.15f * 0.4f + 0.35f * 0.6f + 0.5f * 0.8f)) - 0.3f) / 0.7f * 100.0f + 40.0f;
    EXPECT_FLOAT_EQ(q.modify(s), V);
    s.riverFactor = 1.0f;
    EXPECT_FLOAT_EQ(q.modify(s), 80.0f);
    s.riverFactor = 0.5f;
    EXPECT_FLOAT_EQ(q.modify(s), 0.5f * V + 0.5f * 80.0f);
    q.weights[0] = q.weights[1] = q.weights[2] = q.weights[3] = 0.0f;
    s.riverFactor = 0.0f;
    EXPECT_FLOAT_EQ(q.modify(s), -0.3f / 0.7f * 100.0f + 40.0f);
}

TEST(HeightModifiers, StepModifierLooksHeightsUpInItsProfile)
{
    const auto m = stepWithProfile({0.0f, 0.2f, 0.5f, 0.9f, 1.0f});
    // Heights at or below the water pass unchanged (blend 0).
    for (float h : {96.0f, 95.9f, 10.0f, -50.0f})
        EXPECT_EQ(m->modify(sampleAt(h)), h) << h;
    // At and above the world height: profile[n - 2], not the last entry.
    for (float h : {256.0f, 300.0f, 1e9f})
        EXPECT_FLOAT_EQ(m->modify(sampleAt(h)), 96.0f + 160.0f * 0.9f) << h;
    // Between entries the cosine blend: e = 0.625 gives t = 2.5.
    const float w = (1.0f - std::cos(kPi * 0.5f)) * 0.5f;
    EXPECT_FLOAT_EQ(m->modify(sampleAt(96.0f + 0.625f * 160.0f)), 96.0f + 160.0f * ((1 - w) * 0.5f + w * 0.9f));
    // A profile scale of 2 reaches the end at half the range.
    m->profileScale = 2.0f;
    EXPECT_FLOAT_EQ(m->modify(sampleAt(96.0f + 80.0f)), 96.0f + 160.0f * 0.9f);
    // A negative scale reads the first entry.
    m->profileScale = -1.0f;
    EXPECT_FLOAT_EQ(m->modify(sampleAt(200.0f)), 96.0f);

    // Blend 1: the modifier's own shape value replaces the height first.
    m->profileScale = 1.0f;
    m->blend = 1.0f;
    CFrequencyModifier shape;
    const TModifierSample low = sampleAt(250.0f);
    EXPECT_FLOAT_EQ(m->modify(low), shape.modify(low)); // below the water: passes
    // A height that is not a number passes, never indexing the profile.
    m->blend = 0.0f;
    EXPECT_TRUE(std::isnan(m->modify(sampleAt(std::nanf("")))));
}

TEST(HeightModifiers, StepModifierWithoutAProfileKeepsItsHeight)
{
    for (int n : {0, 1}) {
        const float one = 0.7f;
        qel_refptr<CStepModifier> m(new CStepModifier());
        m->setProfile(&one, n);
        m->blend = 1.0f;
        for (float h : {50.0f, 200.0f, 400.0f})
            EXPECT_EQ(m->modify(sampleAt(h)), h) << n;
    }
}

TEST_F(HeightModifiersTest, ProfilesFromImages)
{
    // The bright part from row 2 of 4 in every column: 1 - 3/4 before the
    // smoothing, which counts the taps before the start as 0.
    {
        testsupport::LogCapture log;
        CStepModifier m(magick("half.png", "12x4", "rectangle 0,2 11,3"));
        ASSERT_EQ(m.getProfile().size(), 12);
        EXPECT_EQ(m.getLastIndex(), 11.0f);
        const float want[12] = {0.57f, 0.72f, 0.84f, 0.93f, 0.98f, 0.98f, 0.98f, 0.98f, 0.98f, 0.98f, 0.98f, 0.98f};
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR(m.getProfile()[i], 0.25f * want[i], 1e-6f) << i;
        EXPECT_TRUE(log.lines.empty());
    }
    // Per column the first bright row from the top.
    {
        Array2D<CVector4> pixels;
        pixels.setSize(3, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 3; ++x)
                pixels.get(x, y) = CVector4(y >= 1 + x ? 0.9f : 0.5f, 0, 0, 1);
        CStepModifier m;
        m.setProfileFromPixels(pixels);
        ASSERT_EQ(m.getProfile().size(), 3);
        EXPECT_FLOAT_EQ(m.getProfile()[0], 1.0f - 2.0f / 5.0f);
        EXPECT_FLOAT_EQ(m.getProfile()[1], 1.0f - 3.0f / 5.0f);
        EXPECT_FLOAT_EQ(m.getProfile()[2], 1.0f - 4.0f / 5.0f);
    }
    // Nothing bright: an all-zero profile, every height above the water
    // mapped to the water level.
    {
        CStepModifier dark(magick("dark.jpg", "16x8", ""));
        ASSERT_EQ(dark.getProfile().size(), 16);
        for (float v : dark.getProfile())
            EXPECT_EQ(v, 0.0f);
        EXPECT_EQ(dark.modify(sampleAt(180.0f)), 96.0f);
    }
    // One pixel wide: a log line, heights kept.
    {
        testsupport::LogCapture log;
        CStepModifier narrow(magick("narrow.png", "1x8", "point 0,7"));
        EXPECT_EQ(narrow.getProfile().size(), 1);
        EXPECT_EQ(log.countContaining("narrow.png"), 1) << log.lines.size();
        EXPECT_EQ(narrow.modify(sampleAt(180.0f)), 180.0f);
    }
    // A missing image: one log line (the loader's), an empty profile.
    {
        testsupport::LogCapture log;
        CStepModifier missing(kDiskPathMark + path("nothing.jpg"));
        EXPECT_EQ(missing.getProfile().size(), 0);
        EXPECT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(missing.modify(sampleAt(180.0f)), 180.0f);
    }
}

TEST(HeightModifiers, SmoothingOfAConstantProfile)
{
    Array<float> v(40);
    v.fill(2.0f);
    smoothProfile(v, 1.0f);
    const float head[4] = {0.57f, 0.72f, 0.84f, 0.93f};
    for (int i = 0; i < 40; ++i)
        EXPECT_NEAR(v[i], 2.0f * (i < 4 ? head[i] : 0.98f), 2e-6f) << i;

    // The factor moves the values part of the way.
    Array<float> half(10);
    half.fill(1.0f);
    smoothProfile(half, 0.5f);
    EXPECT_NEAR(half[0], 1.0f + 0.5f * (0.57f - 1.0f), 1e-6f);
    EXPECT_NEAR(half[9], 0.99f, 1e-6f);
    Array<float> none;
    smoothProfile(none, 1.0f); // nothing to do
    EXPECT_EQ(none.size(), 0);
}

TEST(HeightModifiers, LayerIsTheWeightedMeanOfItsChildren)
{
    const TModifierSample s = sampleAt(150.0f);
    CLayerModifier empty;
    EXPECT_EQ(empty.modify(s), 0.0f);

    qel_refptr<CBaseModifier> identity(new CDefaultModifier());
    const auto flat = stepWithProfile({0.25f, 0.25f, 0.25f});
    const float f = flat->modify(s); // 96 + 160 / 4
    EXPECT_FLOAT_EQ(f, 136.0f);

    CLayerModifier mean;
    mean.addModifier(identity.get(), 1.0f);
    mean.addModifier(flat.get(), 1.0f);
    EXPECT_FLOAT_EQ(mean.modify(s), (150.0f + f) / 2.0f);
    EXPECT_EQ(identity->getRefCount(), 2);

    // Weights summing to 0: the plain weighted sum.
    CLayerModifier zero;
    zero.addModifier(identity.get(), 2.0f);
    zero.addModifier(flat.get(), -2.0f);
    EXPECT_FLOAT_EQ(zero.modify(s), 2.0f * 150.0f - 2.0f * f);
    // A null child is never taken.
    zero.addModifier(nullptr, 1.0f);
    EXPECT_EQ(zero.getChildCount(), 2);
}

TEST(HeightModifiers, StepManagerAppendsSteps)
{
    qel_refptr<CBaseModifier> m(new CDefaultModifier());
    qel_refptr<CBaseModifier> a(new CFrequencyModifier());
    {
        qel_refptr<CStepManager> steps(new CStepManager());
        steps->addStep(m.get(), 2.5f);
        ASSERT_EQ(steps->count, 1);
        EXPECT_EQ(steps->lastIndex, 0.0f);
        EXPECT_EQ(steps->modifiersA[0], nullptr);
        EXPECT_EQ(steps->weightsA[0], 1.0f);
        EXPECT_EQ(steps->modifiersB[0], m.get());
        EXPECT_EQ(steps->weightsB[0], 2.5f);

        steps->addStep(nullptr, 1.0f);
        steps->addStep(a.get(), 0.5f, m.get(), 1.5f);
        ASSERT_EQ(steps->count, 3);
        EXPECT_EQ(steps->lastIndex, 2.0f);
        EXPECT_EQ(steps->modifiersB[1], nullptr);
        EXPECT_EQ(steps->modifiersA[2], a.get());
        EXPECT_EQ(steps->weightsA[2], 0.5f);
        EXPECT_EQ(steps->modifiersB[2], m.get());
        EXPECT_EQ(steps->weightsB[2], 1.5f);
        // Every place holds a reference.
        EXPECT_EQ(m->getRefCount(), 3);
        EXPECT_EQ(a->getRefCount(), 2);
    }
    EXPECT_EQ(m->getRefCount(), 1);
    EXPECT_EQ(a->getRefCount(), 1);
}

#ifdef ORB_GAME_DIR
TEST(HeightModifiers, GameFolderTemplatesGiveFullProfiles)
{
    testsupport::FolderMountScope game(ORB_GAME_DIR);
    ASSERT_TRUE(game.mounted());
    testsupport::LogCapture log;
    for (const char16_t* name :
         {u"generator/med.jpg", u"generator/vulkan.jpg", u"generator/canyon.jpg", u"generator/desert.jpg"}) {
        CStepModifier m{CQelString(name)};
        ASSERT_GE(m.getProfile().size(), 64) << CQelString(name);
        float top = 0.0f;
        for (float v : m.getProfile()) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
            top = std::fmax(top, v);
        }
        // The low end stays near the water, the high end rises above it.
        EXPECT_LT(m.getProfile()[0], 0.05f) << CQelString(name);
        EXPECT_GT(top, 0.25f) << CQelString(name);
    }
    EXPECT_TRUE(log.lines.empty());
}
#endif
