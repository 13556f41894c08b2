// The HDR chain on Mesa: every stage drawn with its real program through the
// screen-rectangle helper. The measured luminance averages the whole view
// (a bright cell counts the same wherever it lies), an uneven frame's
// adapted luminance converges to it, a final stage without a usable
// program gives way instead of leaving a black frame,
// the output is a displayable image, a non-finite pixel does not break the
// adaptation carried from frame to frame, and no GL error occurs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/HDRChain.h"
#include "engine/RenderSettings.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "core/LogCapture.h"
#include "shader/PostTestParts.h"

namespace {

using testsupport::FloatTarget;
using testsupport::PixelRect;

// Runs a stage the way the scene manager does: a frame buffer over the
// target, optional clear to (0, 0, 0, 1), one rectangle with the material.
class ScreenRectangleStageRenderer : public IHDRStageRenderer {
public:
    bool renderToBitmap(scenemanager::SceneManager* manager, scenemanager::PixelMaterial* material,
                        CQelBitmap* target, int, const SStageRect& r, int flags, const CQelString&) override
    {
        auto* texture = dynamic_cast<CGLBitmap*>(target);
        if (!manager || !texture)
            return false;
        FloatTarget t(texture);
        if (flags & 1)
            t.clear(CVector4(0.0f, 0.0f, 0.0f, 1.0f));
        const bool drawn = testsupport::drawPass(*manager, material, t, PixelRect{r.x0, r.y0, r.x1, r.y1});
        drawn ? ++drawnStages : ++skippedStages;
        return drawn;
    }
    int drawnStages = 0;
    int skippedStages = 0;
};

// A frame for the 160 x 120 view at the bottom of the 256 x 128 texture: a
// 4 x 4 grid of 40 x 30 pixel cells of the given grey values (cell 0 at the
// bottom left, row by row); texels outside the view black.
std::vector<CVector4> gridFrame(const std::vector<float>& cells)
{
    std::vector<CVector4> texels(256 * 128, CVector4(0.0f, 0.0f, 0.0f, 1.0f));
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            const float v = cells[static_cast<size_t>((y / 30) * 4 + x / 40)];
            texels[static_cast<size_t>(y * 256 + x)] = CVector4(v, v, v, 1.0f);
        }
    return texels;
}

// What the measurement must give for such a frame: the log average over the
// whole view, every cell weighing 1/16.
float gridLuminance(const std::vector<float>& cells)
{
    double sum = 0.0;
    for (float v : cells)
        sum += std::log(0.01 + static_cast<double>(v));
    return static_cast<float>(std::exp(sum / static_cast<double>(cells.size())));
}

// Sixteen cells of different luminance, brightest at the bottom left.
const std::vector<float> kUnevenCells = {6.0f, 3.0f, 1.5f, 0.9f, 2.0f, 1.0f, 0.6f, 0.4f,
                                         0.8f, 0.5f, 0.3f, 0.2f, 0.3f, 0.2f, 0.1f, 0.05f};

class GLHDRChain : public posttest::GLPostFixture {
protected:
    void SetUp() override
    {
        GLPostFixture::SetUp();
        canvas->setDrawableSize(CIVector2(160, 120));
        settings.hdrActive = true;
        settings.hdrAdaptionSpeed = 1;
        settings.hdrLuminance = 3;
        settings.hdrGlare = 2;
        settings.hdrStarEffect = 2;
        // Positions 5 units in front of the camera for the focus stages.
        position = flat(256, 128, CVector4(0.0f, 0.0f, -5.0f, 1.0f));
        frame = flat(256, 128, CVector4(0.8f, 0.8f, 0.8f, 1.0f), true);
        testsupport::setFloatTexels(frame.get(), gridFrame(kUnevenCells));
    }
    void TearDown() override
    {
        setPostVertexTextureUnitQuery(nullptr);
        chain.reset();
        CDeferredGlobalData::shutdown();
        GLPostFixture::TearDown();
    }

    bool build()
    {
        chain = std::make_unique<CHDRChain>();
        SHDRChainSetup setup;
        setup.canvas = canvas.get();
        setup.manager = manager.get();
        setup.settings = &settings;
        setup.renderer = &renderer;
        setup.positionTarget = position.get();
        return chain->build(setup);
    }

    CQelBitmap* run(double time)
    {
        SHDRFrameInput in;
        in.time = time;
        return chain->postProcess(frame.get(), in);
    }

    // The chain built with depth of field at strength 4 and aperture 6 and
    // run for 40 frames (the focus settles), or switched off and run for 3
    // more: the last output's texels.
    std::vector<CVector4> runWithDepthOfField()
    {
        settings.hdrDepthOfField = 4;
        settings.hdrAperture = 6;
        if (!build())
            return {};
        return runFrames(40);
    }
    std::vector<CVector4> runWithoutDepthOfField()
    {
        settings.hdrDepthOfField = 0;
        return runFrames(3);
    }
    std::vector<CVector4> runFrames(int frames)
    {
        CQelBitmap* out = nullptr;
        for (int i = 0; i < frames; ++i)
            out = run(clock += 0.1);
        return out ? FloatTarget(dynamic_cast<CGLBitmap*>(out)).read() : std::vector<CVector4>();
    }
    double clock = 1.0;

    // Texel (x, 0) of a 2 x 1 or 1 x 1 float buffer of the chain.
    CVector4 texel(CQelBitmap* bitmap, int x)
    {
        FloatTarget t(dynamic_cast<CGLBitmap*>(bitmap));
        return t.texel(x, 0);
    }

    RenderSettingsValues settings;
    ScreenRectangleStageRenderer renderer;
    qel_refptr<CGLBitmap> position;
    qel_refptr<CGLBitmap> frame;
    std::unique_ptr<CHDRChain> chain;
};

TEST_F(GLHDRChain, AnUnevenFrameAdaptsToTheAverageOfTheWholeViewAndGivesADisplayableImage)
{
    ASSERT_TRUE(build());
    settings.hdrDepthOfField = 1;
    double time = 1.0;
    CQelBitmap* out = run(time);
    ASSERT_EQ(out, chain->getOutput());
    const float first = texel(chain->getLuminance2x1(), 1).x;
    for (int i = 0; i < 60; ++i)
        out = run(time += 0.1);
    EXPECT_EQ(renderer.skippedStages, 0);
    expectNoGLError("HDR chain frames");

    const CVector4 lum = texel(chain->getLuminance2x1(), 0);
    const CVector4 adapted = texel(chain->getLuminance2x1(), 1);
    ASSERT_TRUE(std::isfinite(lum.x) && std::isfinite(adapted.x));
    EXPECT_NEAR(lum.x, gridLuminance(kUnevenCells), 0.01f * gridLuminance(kUnevenCells));
    EXPECT_NEAR(adapted.x, lum.x, 0.01f * std::fabs(lum.x));
    EXPECT_NEAR(texel(chain->getAdaptedLuminance(), 0).x, adapted.x, 1e-4f);
    // It moved there from the cleared start.
    EXPECT_GT(std::fabs(first - adapted.x), 0.01f * std::fabs(lum.x));
    // The focus follows the 5 units of the position target.
    EXPECT_NEAR(texel(chain->getFocus2x1(), 1).x, 5.0f, 0.1f);

    // The output's view rectangle: 0..1, alpha 1, and not black.
    FloatTarget o(dynamic_cast<CGLBitmap*>(out));
    const std::vector<CVector4> px = o.read();
    const SStageRect v0 = chain->getV0();
    float brightest = 0.0f;
    for (int y = v0.y0; y < v0.y1; ++y)
        for (int x = v0.x0; x < v0.x1; ++x) {
            const CVector4& p = px[static_cast<size_t>(y * 256 + x)];
            ASSERT_TRUE(p.x >= 0.0f && p.x <= 1.0f && p.y >= 0.0f && p.y <= 1.0f && p.z >= 0.0f && p.z <= 1.0f)
                << x << "," << y;
            ASSERT_FLOAT_EQ(p.w, 1.0f);
            brightest = std::max(brightest, p.x);
        }
    EXPECT_GT(brightest, 0.1f);
}

TEST_F(GLHDRChain, ABrightCellWeighsTheSameInEveryPlaceOfTheView)
{
    ASSERT_TRUE(build());
    std::vector<float> cells(16, 0.1f);
    cells[0] = 8.0f;
    const float expected = gridLuminance(cells);
    double time = 1.0;
    for (int place = 0; place < 16; ++place) {
        std::fill(cells.begin(), cells.end(), 0.1f);
        cells[static_cast<size_t>(place)] = 8.0f;
        testsupport::setFloatTexels(frame.get(), gridFrame(cells));
        run(time += 0.1);
        EXPECT_NEAR(texel(chain->getLuminance2x1(), 0).x, expected, 0.01f * expected)
            << "bright cell " << place % 4 << "," << place / 4;
    }
    expectNoGLError("HDR chain over a bright cell");
}

TEST_F(GLHDRChain, ANonFinitePixelDoesNotBreakTheCarriedAdaptation)
{
    // Every pixel non-finite, so that the sparse down-scaling meets them.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<CVector4> texels(256 * 128, CVector4(nan, nan, nan, 1.0f));
    for (size_t i = 0; i < texels.size(); i += 2)
        texels[i] = CVector4(inf, inf, 0.0f, 1.0f);
    testsupport::setFloatTexels(frame.get(), texels);
    ASSERT_TRUE(build());
    double time = 1.0;
    for (int i = 0; i < 5; ++i)
        run(time += 0.1);
    EXPECT_TRUE(std::isfinite(texel(chain->getLuminance2x1(), 1).x));
    EXPECT_TRUE(std::isfinite(texel(chain->getAdaptedLuminance(), 0).x));
    // The broken pixels are gone; the adapted value must recover to the
    // measure of the whole view.
    testsupport::setFloatTexels(frame.get(), gridFrame(kUnevenCells));
    for (int i = 0; i < 40; ++i)
        run(time += 0.1);
    const CVector4 adapted = texel(chain->getLuminance2x1(), 1);
    EXPECT_TRUE(std::isfinite(adapted.x)) << adapted.x;
    EXPECT_NEAR(adapted.x, texel(chain->getLuminance2x1(), 0).x, 0.01f);
    EXPECT_NEAR(adapted.x, gridLuminance(kUnevenCells), 0.02f * gridLuminance(kUnevenCells));
    expectNoGLError("HDR chain with non-finite pixels");
}

// The mean difference of horizontally neighbouring pixels (red) over rows
// y0..y1 and columns 4..155 of the output: how sharp that part is.
float sharpness(const std::vector<CVector4>& out, int y0, int y1)
{
    double sum = 0.0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 4; x < 155; ++x) {
            sum += std::fabs(out[static_cast<size_t>(y * 256 + x + 1)].x - out[static_cast<size_t>(y * 256 + x)].x);
            ++n;
        }
    return static_cast<float>(sum / n);
}

// A fine checker (2 x 2 texel cells of 1.0 and 0.2) over the whole frame,
// each row y at the distance distanceOfRow(y) in front of the camera.
template <class Distance>
void setCheckerAt(CGLBitmap* frame, CGLBitmap* position, Distance distanceOfRow)
{
    std::vector<CVector4> checker(256 * 128, CVector4(0.0f, 0.0f, 0.0f, 1.0f));
    std::vector<CVector4> depth(256 * 128, CVector4(0.0f, 0.0f, 0.0f, 1.0f));
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            const float v = ((x / 2 + y / 2) % 2) ? 1.0f : 0.2f;
            checker[static_cast<size_t>(y * 256 + x)] = CVector4(v, v, v, 1.0f);
            depth[static_cast<size_t>(y * 256 + x)] = CVector4(0.0f, 0.0f, -distanceOfRow(y), 1.0f);
        }
    testsupport::setFloatTexels(frame, checker);
    testsupport::setFloatTexels(position, depth);
}

TEST_F(GLHDRChain, DepthOfFieldBlursTheFarPartAndKeepsTheNearPartInFocus)
{
    // A fine checker over the whole view; the lower half 2 units away, the
    // upper half 30: the focus settles on the nearest sample, 2 units.
    setCheckerAt(frame.get(), position.get(), [](int y) { return y >= 60 ? 30.0f : 2.0f; });
    const std::vector<CVector4> px = runWithDepthOfField();
    ASSERT_FALSE(px.empty());
    ASSERT_EQ(chain->getFrameValues().finalStage, &chain->m_basicglare.m_Final4NoMotionBlur);
    EXPECT_NEAR(texel(chain->getFocus2x1(), 1).x, 2.0f, 0.1f);
    const float nearSharpness = sharpness(px, 8, 52);
    const float farSharpness = sharpness(px, 68, 112);
    EXPECT_GT(nearSharpness, 0.05f);
    EXPECT_LT(farSharpness, 0.5f * nearSharpness) << "near " << nearSharpness << ", far " << farSharpness;

    // Without depth of field both halves are equally sharp.
    const std::vector<CVector4> flatPx = runWithoutDepthOfField();
    ASSERT_FALSE(flatPx.empty());
    EXPECT_NEAR(sharpness(flatPx, 68, 112), sharpness(flatPx, 8, 52), 0.1f * sharpness(flatPx, 8, 52));
    expectNoGLError("depth of field");
}

// The player looks along a slope: a fine checker on ground 10 units away at
// the middle row of the view, half a unit nearer each row below it and
// farther each row above. The focus lies on what the middle shows, not on
// the nearer ground below it, so the ground a little beyond the middle stays
// sharp while the far part still blurs.
TEST_F(GLHDRChain, AlongASlopeTheFocusLiesOnTheMiddleOfTheView)
{
    setCheckerAt(frame.get(), position.get(),
                 [](int y) { return std::max(10.0f + 0.5f * static_cast<float>(y - 60), 1.0f); });
    const std::vector<CVector4> px = runWithDepthOfField();
    ASSERT_FALSE(px.empty());
    EXPECT_NEAR(texel(chain->getFocus2x1(), 1).x, 10.0f, 1.5f);
    const std::vector<CVector4> flatPx = runWithoutDepthOfField();
    ASSERT_FALSE(flatPx.empty());
    // Rows 62..67: 11 to 13.5 units, just beyond the middle.
    EXPECT_GT(sharpness(px, 62, 68), 0.9f * sharpness(flatPx, 62, 68));
    // Rows 100..111: 30 to 35.5 units.
    EXPECT_LT(sharpness(px, 100, 112), 0.75f * sharpness(flatPx, 100, 112));
    expectNoGLError("focus along a slope");
}

// At the default settings (depth of field, glare, star and front motion
// on) a fine checker at the focus distance comes out sharp; a blur raised
// on the canvas (under water, a screen effect) blurs the frame it was raised
// for and no later one, and the radial blur needs a motion vector far longer
// than a walk.
TEST_F(GLHDRChain, AtTheDefaultsOnlyARaisedBlurOrFastMotionBlursTheFrame)
{
    std::vector<CVector4> checker(256 * 128, CVector4(0.0f, 0.0f, 0.0f, 1.0f));
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            const float v = ((x / 2 + y / 2) % 2) ? 1.0f : 0.2f;
            checker[static_cast<size_t>(y * 256 + x)] = CVector4(v, v, v, 1.0f);
        }
    testsupport::setFloatTexels(frame.get(), checker);
    settings = RenderSettingsValues();
    ASSERT_TRUE(settings.hdrActive && settings.hdrBlur && settings.hdrDepthOfField > 0 && settings.hdrFrontMotion > 0);
    ASSERT_TRUE(build());
    double time = 1.0;
    auto sharpFrame = [&](float blur, float motion) {
        if (blur > 0)
            canvas->raiseBlur(blur);
        canvas->setEffectVector(CVector3(0.0f, 0.0f, motion));
        CQelBitmap* out = run(time += 0.1);
        EXPECT_NE(out, nullptr);
        return out ? sharpness(FloatTarget(dynamic_cast<CGLBitmap*>(out)).read(), 8, 112) : 0.0f;
    };
    float sharp = 0.0f;
    for (int i = 0; i < 40; ++i)
        sharp = sharpFrame(0.0f, 0.0f);
    EXPECT_GT(sharp, 0.05f);
    // Each case runs its frames; the last one is measured. The front motion
    // is smoothed over the frames' time, so it takes frames to come and go.
    const struct {
        float blur, motion;
        int frames;
        bool blurred;
    } cases[] = {{0.75f, 0.0f, 1, true}, {0.0f, 0.0f, 1, false}, {0.0f, 5.0f, 40, false},
                 {0.0f, 300.0f, 40, true}, {0.0f, 0.0f, 60, false}};
    for (const auto& c : cases) {
        float s = 0.0f;
        for (int i = 0; i < c.frames; ++i)
            s = sharpFrame(c.blur, c.motion);
        if (c.blurred)
            EXPECT_LT(s, 0.5f * sharp) << "blur " << c.blur << ", motion " << c.motion;
        else
            EXPECT_GT(s, 0.8f * sharp) << "blur " << c.blur << ", motion " << c.motion;
    }
    expectNoGLError("default effects");
}

TEST_F(GLHDRChain, GlareSpreadsABrightSpotIntoItsDarkSurroundings)
{
    // A dark view with one very bright 8 x 8 spot in its middle.
    std::vector<CVector4> spot(256 * 128, CVector4(0.05f, 0.05f, 0.05f, 1.0f));
    for (int y = 56; y < 64; ++y)
        for (int x = 76; x < 84; ++x)
            spot[static_cast<size_t>(y * 256 + x)] = CVector4(60.0f, 60.0f, 60.0f, 1.0f);
    testsupport::setFloatTexels(frame.get(), spot);
    settings.hdrDepthOfField = 0;
    ASSERT_TRUE(build());
    auto surroundings = [&](int32_t glare) {
        settings.hdrGlare = glare;
        settings.hdrStarEffect = glare;
        double time = 1.0;
        CQelBitmap* out = nullptr;
        for (int i = 0; i < 20; ++i)
            out = run(time += 0.1);
        FloatTarget o(dynamic_cast<CGLBitmap*>(out));
        // Six pixels left of the spot and six above it.
        return o.texel(70, 60).x + o.texel(80, 70).x;
    };
    const float without = surroundings(0);
    const float with = surroundings(6);
    EXPECT_GT(with, without + 0.1f) << "with glare " << with << ", without " << without;
    expectNoGLError("glare");
}

// With the cuts a still frame's star filter writes glare and star already
// weighted and added, and the final stage reads that one image: the output
// is the one the chain gives without the cuts (glare and star read apart),
// pixel for pixel to the output's rounding, for unequal glare and star
// strengths and a bright spot whose glare and star reach far.
TEST_F(GLHDRChain, AStillFrameWithItsGlareAndStarPremixedShowsWhatTheyGiveReadApart)
{
    std::vector<CVector4> spot = gridFrame(kUnevenCells);
    for (int y = 50; y < 70; ++y)
        for (int x = 70; x < 90; ++x)
            spot[static_cast<size_t>(y * 256 + x)] = CVector4(40.0f, 25.0f, 10.0f, 1.0f);
    testsupport::setFloatTexels(frame.get(), spot);
    settings.hdrGlare = 6;
    settings.hdrStarEffect = 3;
    auto output = [&](bool cuts) {
        EXPECT_TRUE(build());
        chain->frameCuts = cuts;
        CQelBitmap* out = nullptr;
        double time = 1.0;
        for (int i = 0; i < 6; ++i)
            out = run(time += 0.1);
        EXPECT_EQ(chain->getFrameValues().finalStage, &chain->m_basicglare.m_Final4NoMotionBlur);
        FloatTarget o(dynamic_cast<CGLBitmap*>(out));
        const std::vector<CVector4> texels = o.read();
        std::vector<CVector4> view;
        for (int y = 0; y < 120 && texels.size() == 256u * 128u; ++y)
            for (int x = 0; x < 160; ++x)
                view.push_back(texels[static_cast<size_t>(y * 256 + x)]);
        return view;
    };
    const std::vector<CVector4> apart = output(false);
    const std::vector<CVector4> premixed = output(true);
    ASSERT_EQ(apart.size(), 160u * 120u);
    ASSERT_EQ(premixed.size(), apart.size());
    int glowing = 0;
    for (size_t i = 0; i < apart.size(); ++i) {
        for (const auto& [a, b] : {std::pair{apart[i].x, premixed[i].x}, std::pair{apart[i].y, premixed[i].y},
                                   std::pair{apart[i].z, premixed[i].z}})
            ASSERT_NEAR(a, b, 1.5f / 255.0f) << "pixel " << i % 160 << ", " << i / 160;
        // Pixels beside the spot that only its glare lights.
        const int x = static_cast<int>(i % 160), y = static_cast<int>(i / 160);
        if ((x < 70 || x >= 90 || y < 50 || y >= 70) && std::abs(x - 80) < 30 && std::abs(y - 60) < 30 &&
            apart[i].z > 0.5f)
            ++glowing;
    }
    EXPECT_GT(glowing, 50) << "the glare reaches beyond the spot";
    expectNoGLError("premixed glare");
}

int noVertexTextureUnits() { return 0; }

// A final program whose fragment stage does not compile.
std::vector<std::string> brokenFinalFragment()
{
    return {"#version 110", "void main()", "{", "    gl_FragColor = 1;", "}", ""};
}
std::vector<std::string> plainVertex() { return postCommonVertexLines(4); }
const SPostProgramDesc kBrokenFinalDesc{"BrokenFinal", &FinalBasicGlare4PassMaterialDesc, &plainVertex,
                                        &brokenFinalFragment};

class BrokenFinalShader : public CPostShader {
public:
    BrokenFinalShader() : CPostShader(kBrokenFinalDesc) { setProgramObject(new CPostProgram(this, kBrokenFinalDesc)); }
};

scenemanager::Shader* createBrokenFinalShader(scenemanager::SceneManager* manager)
{
    return createPostShader(manager, new BrokenFinalShader);
}

TEST_F(GLHDRChain, AFinalStageWithoutAUsableProgramGivesWayAndNeverLeavesABlackFrame)
{
    for (const bool noUnits : {false, true}) {
        SCOPED_TRACE(noUnits ? "no vertex texture units" : "broken depth-of-field stage");
        testing::internal::CaptureStderr(); // the driver's listing of the broken program
        if (noUnits) {
            // No final program can read its textures: the frame is handed
            // on as it came.
            setPostVertexTextureUnitQuery(&noVertexTextureUnits);
            settings.hdrDepthOfField = 0;
            ASSERT_TRUE(build());
        } else {
            // The chosen stage (depth of field, no motion blur) does not
            // compile: the plain final stage draws in its place.
            settings.hdrDepthOfField = 4;
            ASSERT_TRUE(build());
            ShaderAndMaterial& stage = chain->m_basicglare.m_Final4NoMotionBlur;
            stage.init(manager.get(), &createBrokenFinalShader, new FinalBasicGlare4Pass_Material(),
                       "m_basicglare.m_Final4NoMotionBlur");
            stage.target = chain->getOutput();
            stage.rectangle = chain->getV0();
            stage.clear = 1;
        }
        testsupport::LogCapture log;
        double time = 1.0;
        CQelBitmap* out = nullptr;
        for (int i = 0; i < 3; ++i)
            out = run(time += 0.1);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.countStartingWith("HDR final stage"), 1);
        ASSERT_NE(out, nullptr);
        if (!noUnits) {
            EXPECT_EQ(out, chain->getOutput());
            EXPECT_EQ(chain->getFrameValues().finalStage, &chain->m_basicglare.m_Final4NoMotionBlurNoDoF);
        } else {
            EXPECT_EQ(out, frame.get());
            EXPECT_EQ(chain->getFrameValues().finalStage, nullptr);
        }
        // What is presented shows the frame, not black.
        FloatTarget o(dynamic_cast<CGLBitmap*>(out));
        const CVector4 p = o.texel(20, 15);
        EXPECT_GT(p.x, 0.1f);
    }
    expectNoGLError("HDR chain without usable final programs");
}

TEST_F(GLHDRChain, GlobalDataCarriesTheSwitchAndItsNewTargetsRebuildTheChain)
{
    CDeferredGlobalData* globals = CDeferredGlobalData::getInstance();
    globals->positionTarget = position;
    chain = std::make_unique<CHDRChain>();
    SHDRChainSetup setup;
    setup.canvas = canvas.get();
    setup.manager = manager.get();
    setup.settings = &settings;
    setup.renderer = &renderer;
    setup.globals = globals;
    settings.hdrActive = false;
    EXPECT_FALSE(chain->build(setup));
    EXPECT_EQ(globals->hdrActive, 0);
    settings.hdrActive = true;
    ASSERT_TRUE(chain->build(setup));
    EXPECT_EQ(globals->hdrActive, 1);
    run(1.0);

    // The window grows and the render mode makes new padded targets.
    canvas->setDrawableSize(CIVector2(320, 180));
    qel_refptr<CGLBitmap> bigger = flat(512, 256, CVector4(0.0f, 0.0f, -5.0f, 1.0f));
    globals->positionTarget = bigger;
    frame = flat(512, 256, CVector4(0.8f, 0.8f, 0.8f, 1.0f), true);
    CQelBitmap* out = run(1.1);
    EXPECT_EQ(out->getWidth(), 512);
    EXPECT_EQ(out->getHeight(), 256);
    EXPECT_EQ(chain->getV0(), (SStageRect{0, 76, 320, 256}));
    EXPECT_EQ(chain->getFrameValues().finalStage->getMaterial()->getTexture(postfinal::kPosition), bigger.get());
    EXPECT_EQ(renderer.skippedStages, 0);
    testsupport::FloatTarget o(dynamic_cast<CGLBitmap*>(out));
    const CVector4 corner = o.texel(319, 255);
    EXPECT_GT(corner.x, 0.05f);
    EXPECT_FLOAT_EQ(corner.w, 1.0f);
    expectNoGLError("rebuilt chain");
}

} // namespace
