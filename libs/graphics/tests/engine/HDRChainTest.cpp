// The HDR post-processing chain without a GL context: the size pyramid and
// view rectangles, what is (not) built, every stage's target, rectangle and
// clear flag, the stages that run for the settings, and the values each
// frame puts into the materials. Stages run through a recording renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "bitmap/QelBitmap.h"
#include "canvas/RecordingCanvas.h"
#include "engine/HDRChain.h"
#include "engine/RenderSettings.h"
#include "shader/forward/SceneManager.h"
#include "shader/forward/SceneShader.h"
#include "shader/post/BlurPrograms.h"
#include "shader/post/DepthOfFieldPrograms.h"
#include "shader/post/FinalGlarePrograms.h"
#include "shader/post/LuminancePrograms.h"
#include "text/TextConvert.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A canvas that claims OpenGL 2 (or not) and makes software bitmaps.
class ShaderCanvas : public testsupport::RecordingCanvas {
public:
    bool supportsOpenGL2() override { return openGL2; }
    bool openGL2 = true;
};

struct StageCall {
    std::string name;
    CQelBitmap* target = nullptr;
    SStageRect rect;
    int flags = 0;
    CPostMaterial* material = nullptr;
    scenemanager::PixelMaterial* scene = nullptr;
    // Drawn with the source read through the nearest texel inside nearest.
    SStageRect nearest{};
    CQelBitmap* source = nullptr;
    // Drawn onto the canvas (no target) in place of a target of this size.
    int canvasWidth = 0;
    int canvasHeight = 0;
};

class RecordingStageRenderer : public IHDRStageRenderer {
public:
    bool renderToBitmap(scenemanager::SceneManager*, scenemanager::PixelMaterial* material, CQelBitmap* target,
                        int, const SStageRect& rectangle, int flags, const CQelString& name) override
    {
        calls.push_back({toUtf8(name), target, rectangle, flags,
                         material ? dynamic_cast<CPostMaterial*>(material->getParameters()) : nullptr, material});
        return !(refused && material == refused);
    }
    // Draws of this material are recorded and answered as not drawn.
    scenemanager::PixelMaterial* refused = nullptr;
    bool renderToBitmapNearestInside(scenemanager::SceneManager* manager, scenemanager::PixelMaterial* material,
                                     CQelBitmap* target, int face, const SStageRect& rectangle, int flags,
                                     const CQelString& name, const SStageRect& nearest, CQelBitmap* source) override
    {
        const bool drawn = renderToBitmap(manager, material, target, face, rectangle, flags, name);
        calls.back().nearest = nearest;
        calls.back().source = source;
        return drawn;
    }
    // Draws onto the canvas only when canvasDraws is set.
    bool renderToCanvas(scenemanager::SceneManager* manager, scenemanager::PixelMaterial* material, int width,
                        int height, const SStageRect& rectangle, const CQelString& name) override
    {
        if (!canvasDraws)
            return false;
        renderToBitmap(manager, material, nullptr, 0, rectangle, 0, name);
        calls.back().canvasWidth = width;
        calls.back().canvasHeight = height;
        return true;
    }
    bool canvasDraws = false;
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const StageCall& c : calls)
            out.push_back(c.name);
        return out;
    }
    std::vector<StageCall> calls;
};

class HDRChainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.hdrActive = true;
        settings.hdrAdaptionSpeed = 3;
        settings.hdrLuminance = 3;
        frame = canvas.createBitmap();
    }

    // A chain for a canvas of w x h pixels over a position target of the
    // padded size pw x ph.
    bool build(int w, int h, int pw, int ph)
    {
        canvas.setPixelSize(CIVector2(w, h));
        position = canvas.createBitmap();
        position->setSize(pw, ph, 1);
        SHDRChainSetup setup;
        setup.canvas = &canvas;
        setup.manager = &manager;
        setup.settings = &settings;
        setup.renderer = &renderer;
        setup.positionTarget = position.get();
        return chain.build(setup);
    }

    // One frame at the time with the camera at p; the calls of that frame.
    std::vector<StageCall> frameAt(double time, CVector3 p = CVector3(0.0f, 0.0f, 0.0f), bool hasSky = false,
                                   CVector4 sky = CVector4(1.0f, 0.0f, 1.0f, 0.5f))
    {
        renderer.calls.clear();
        SHDRFrameInput in;
        in.time = time;
        in.cameraPosition = p;
        in.hasSky = hasSky;
        in.skyHDR = sky;
        shown = chain.postProcess(frame.get(), in);
        return renderer.calls;
    }

    ShaderCanvas canvas;
    scenemanager::SceneManager manager{&canvas};
    RenderSettingsValues settings;
    RecordingStageRenderer renderer;
    qel_refptr<CQelBitmap> frame;
    // What the last frameAt's postProcess answered.
    CQelBitmap* shown = nullptr;
    qel_refptr<CQelBitmap> position;
    CHDRChain chain;
};

// The glare's intermediate targets, as the stages name them.
struct BasicGlareSources {
    CQelBitmap* quarter = nullptr;
    CQelBitmap* temporary = nullptr;
    CQelBitmap* glare = nullptr;
};
BasicGlareSources sourcesOf(const CHDRChain& chain)
{
    const CHDRChain::BasicGlare& g = chain.m_basicglare;
    return {g.m_scaltoquarter.target.get(), g.m_Blur5XFilter.target.get(), g.m_BlurMax5YFilter.target.get()};
}

void expectLevel(const SScalDownInfo& l, int tw, int th, int vw, int vh)
{
    EXPECT_EQ(l.iTextureWidth, tw);
    EXPECT_EQ(l.iTextureHeight, th);
    EXPECT_EQ(l.iViewWidth, vw);
    EXPECT_EQ(l.iViewHeight, vh);
    EXPECT_FLOAT_EQ(l.textureWidth, static_cast<float>(tw));
    EXPECT_FLOAT_EQ(l.viewHeight, static_cast<float>(vh));
}

TEST(HDRChainLevels, PyramidHalvesWithHalvesAwayFromZeroAndViewRectanglesSitAtTheTop)
{
    struct Case {
        int tw, th, vw, vh;
        int l2[4];
        SStageRect v2;
    };
    const Case cases[] = {
        {2048, 1024, 1280, 720, {512, 256, 320, 180}, {0, 76, 320, 256}},
        {256, 128, 160, 120, {64, 32, 40, 30}, {0, 2, 40, 32}},
        // 90 -> 45 -> 22.5 rounds up to 23; 45 -> 22.5 -> 23 likewise.
        {128, 128, 90, 45, {32, 32, 23, 12}, {0, 20, 23, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vw);
        std::vector<SScalDownInfo> levels;
        computeScalDownLevels(levels, c.tw, c.th, c.vw, c.vh);
        ASSERT_EQ(levels.size(), 10u);
        expectLevel(levels[0], c.tw, c.th, c.vw, c.vh);
        expectLevel(levels[2], c.l2[0], c.l2[1], c.l2[2], c.l2[3]);
        EXPECT_EQ(levelViewRect(levels[2], 1, 1), c.v2);
    }
    // Reused storage keeps ten levels; a half rounds up, so small sizes stop at 1.
    std::vector<SScalDownInfo> levels(10);
    computeScalDownLevels(levels, 16, 16, 16, 16);
    EXPECT_EQ(levels.size(), 10u);
    EXPECT_EQ(levels[4].iTextureWidth, 1);
    EXPECT_EQ(levels[9].iTextureWidth, 1);
    // An empty view is the whole target.
    EXPECT_EQ(levelViewRect(SScalDownInfo{}, 7, 5), (SStageRect{0, 0, 7, 5}));
}

TEST_F(HDRChainTest, NothingIsBuiltWithoutOpenGL2OrWithHDROffAndTheFrameComesBackAsItWas)
{
    struct Case {
        bool gl2, active;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        canvas.openGL2 = c.gl2;
        settings.hdrActive = c.active;
        EXPECT_FALSE(build(160, 120, 256, 128));
        EXPECT_FALSE(chain.isActive());
        EXPECT_TRUE(chain.stages()[0]->name.isEmpty());
        SHDRFrameInput in;
        EXPECT_EQ(chain.postProcess(frame.get(), in), frame.get());
        EXPECT_TRUE(renderer.calls.empty());
        // The levels are computed all the same.
        expectLevel(chain.getLevels()[2], 64, 32, 40, 30);
    }
}

TEST_F(HDRChainTest, StagesHaveTheirNamesTargetsRectanglesAndClearFlagsInBuildingOrder)
{
    ASSERT_TRUE(build(1280, 720, 2048, 1024));
    struct Row {
        const char* name;
        int w, h;
        SStageRect rect;
        int clear;
    };
    const SStageRect v0{0, 304, 1280, 1024}, v2{0, 76, 320, 256};
    const Row rows[] = {
        {"m_scaldown", 64, 64, {0, 0, 64, 64}, 1},
        {"m_RGBtoLogLuminance", 64, 64, {0, 0, 64, 64}, 0},
        {"m_SumLuminance", 16, 16, {0, 0, 16, 16}, 0},
        {"m_SumLuminance_16_4", 4, 4, {0, 0, 4, 4}, 0},
        {"m_SumLuminanceFinal", 2, 1, {0, 0, 1, 1}, 0},
        {"m_CalculateAdaptedLuminance", 1, 1, {0, 0, 1, 1}, 0},
        {"m_CopyBackAdapted", 2, 1, {1, 0, 2, 1}, 0},
        {"m_generateDoF", 4, 4, {0, 0, 4, 4}, 1},
        {"m_minDoF", 2, 1, {0, 0, 1, 1}, 0},
        {"m_CalculateAdaptedDOF", 1, 1, {0, 0, 1, 1}, 0},
        {"m_CopyBackAdaptedDOF", 2, 1, {1, 0, 2, 1}, 0},
        {"m_basicglare.m_scaltoquarter", 512, 256, v2, 1},
        {"m_basicglare.m_Blur5XFilter", 512, 256, v2, 1},
        {"m_basicglare.m_Blur5YFilter", 512, 256, v2, 1},
        {"m_basicglare.m_BlurMax5XFilter", 512, 256, v2, 1},
        {"m_basicglare.m_BlurMax5YFilter", 512, 256, v2, 1},
        {"m_basicglare.m_filteru", 512, 256, v2, 1},
        {"m_basicglare.m_filterv", 512, 256, v2, 1},
        {"m_basicglare.m_Final4", 2048, 1024, v0, 1},
        {"m_basicglare.m_Final4NoMotionBlur", 2048, 1024, v0, 1},
        {"m_basicglare.m_Final4NoMotionBlur", 2048, 1024, v0, 1},
    };
    const auto stages = chain.stages();
    ASSERT_EQ(stages.size(), std::size(rows));
    for (size_t i = 0; i < stages.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const ShaderAndMaterial& s = *stages[i];
        EXPECT_EQ(toUtf8(s.name), rows[i].name);
        ASSERT_NE(s.target, nullptr);
        EXPECT_EQ(s.target->getWidth(), rows[i].w);
        EXPECT_EQ(s.target->getHeight(), rows[i].h);
        EXPECT_EQ(s.rectangle, rows[i].rect);
        EXPECT_EQ(s.clear, rows[i].clear);
        EXPECT_EQ(s.face, 0);
        EXPECT_NE(s.getSceneMaterial(), nullptr);
    }
    // Feedback: the copy-back stages write into the buffer their adaptation reads.
    EXPECT_EQ(chain.m_CopyBackAdapted.target.get(), chain.m_SumLuminanceFinal.target.get());
    EXPECT_EQ(chain.m_CopyBackAdaptedDOF.target.get(), chain.m_minDoF.target.get());
    // Shared shaders, separate materials.
    EXPECT_EQ(chain.m_SumLuminance_16_4.getShader(), chain.m_SumLuminance.getShader());
    EXPECT_EQ(chain.m_basicglare.m_scaltoquarter.getShader(), chain.m_scaldown.getShader());
    EXPECT_EQ(chain.m_basicglare.m_Blur5YFilter.getShader(), chain.m_basicglare.m_Blur5XFilter.getShader());
    EXPECT_NE(chain.m_basicglare.m_Blur5YFilter.getMaterial(), chain.m_basicglare.m_Blur5XFilter.getMaterial());
    EXPECT_NE(chain.m_basicglare.m_Final4.getShader(), chain.m_basicglare.m_Final4NoMotionBlur.getShader());
    // The output is 8-bit RGB at the padded size.
    EXPECT_EQ(chain.getOutput()->getFormat(), 1);
}

// With the cuts, the tap stages read their source through the nearest texel
// where no tap is clamped: radius texels (2 for the five taps, 4 for the
// nine) in from the view's sides along the taps. A view too narrow for that,
// or a chain without the cuts, draws them whole as before.
TEST_F(HDRChainTest, TapStagesReadTheirSourceThroughTheNearestTexelWhereNoTapIsClamped)
{
    struct Tap {
        const char* name;
        int radius;
        bool horizontal;
    };
    const Tap taps[] = {
        {"m_basicglare.m_Blur5XFilter", 2, true},   {"m_basicglare.m_Blur5YFilter", 2, false},
        {"m_basicglare.m_BlurMax5XFilter", 2, true}, {"m_basicglare.m_BlurMax5YFilter", 2, false},
        {"m_basicglare.m_filteru", 4, true},         {"m_basicglare.m_filterv", 4, false},
    };
    // 1280 x 720 (a quarter view of 320 x 180), then 24 x 200: a quarter
    // view of 6 texels across, wide enough for the five taps only.
    struct View {
        int w, h, pw, ph;
        bool cuts;
    };
    for (const View view : {View{1280, 720, 2048, 1024, true}, View{24, 200, 32, 256, true},
                            View{1280, 720, 2048, 1024, false}}) {
        SCOPED_TRACE(std::to_string(view.w) + (view.cuts ? " with the cuts" : " without them"));
        chain.frameCuts = view.cuts;
        ASSERT_TRUE(build(view.w, view.h, view.pw, view.ph));
        const std::vector<StageCall> calls = frameAt(1.0);
        const BasicGlareSources glare = sourcesOf(chain);
        int nearest = 0;
        for (const StageCall& c : calls) {
            const Tap* tap = nullptr;
            for (const Tap& t : taps)
                if (c.name == t.name)
                    tap = &t;
            if (!tap) {
                EXPECT_EQ(c.source, nullptr) << c.name;
                continue;
            }
            SCOPED_TRACE(c.name);
            const SStageRect& r = c.rect;
            const int extent = tap->horizontal ? r.x1 - r.x0 : r.y1 - r.y0;
            if (!view.cuts || extent <= 2 * tap->radius) {
                EXPECT_EQ(c.source, nullptr);
                continue;
            }
            ++nearest;
            const int d = tap->radius;
            const SStageRect inner = tap->horizontal ? SStageRect{r.x0 + d, r.y0, r.x1 - d, r.y1}
                                                     : SStageRect{r.x0, r.y0 + d, r.x1, r.y1 - d};
            EXPECT_EQ(c.nearest, inner);
            // The horizontal stages read the quarter frame (the star filter
            // the glare), the vertical ones the temporary target.
            CQelBitmap* expected = !tap->horizontal ? glare.temporary : tap->radius == 2 ? glare.quarter : glare.glare;
            EXPECT_EQ(c.source, expected);
        }
        if (!view.cuts)
            EXPECT_EQ(nearest, 0);
        else if (view.w == 24)
            EXPECT_EQ(nearest, 5); // all but the horizontal star filter
        else
            EXPECT_EQ(nearest, 6);
    }
}

TEST_F(HDRChainTest, MaterialsGetTheStepsTapsAndViewScalesOfTheirLevels)
{
    ASSERT_TRUE(build(1280, 720, 2048, 1024));
    const CVector4 step = chain.m_scaldown.getMaterial()->getValue(postblur::kFragmentToTexture);
    EXPECT_FLOAT_EQ(step.x, 1280.0f / 2048.0f / 64.0f);
    EXPECT_FLOAT_EQ(step.y, 720.0f / 1024.0f / 64.0f);

    // Blur X: offsets k / 512 along x, Gaussian weights summing to one,
    // symmetric, access rectangle the quarter view.
    CPostMaterial* bx = chain.m_basicglare.m_Blur5XFilter.getMaterial();
    CPostMaterial* by = chain.m_basicglare.m_Blur5YFilter.getMaterial();
    float sum = 0.0f;
    for (int k = 0; k < 5; ++k) {
        const CVector4 tx = bx->getValue(postblur::kWeight0 + k), ty = by->getValue(postblur::kWeight0 + k);
        EXPECT_FLOAT_EQ(tx.x, static_cast<float>(k - 2) / 512.0f);
        EXPECT_FLOAT_EQ(tx.y, 0.0f);
        EXPECT_FLOAT_EQ(ty.x, 0.0f);
        EXPECT_FLOAT_EQ(ty.y, static_cast<float>(k - 2) / 256.0f);
        EXPECT_FLOAT_EQ(tx.z, ty.z);
        sum += tx.z;
    }
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
    EXPECT_NEAR(bx->getValue(postblur::kWeight0 + 2).z, 1.0f / (1.0f + 2.0f * std::exp(-0.125f) + 2.0f * std::exp(-0.5f)),
                1e-5f);
    const CVector4 access = bx->getValue(postblur::accessRect(5));
    EXPECT_FLOAT_EQ(access.z, 320.0f / 512.0f);
    EXPECT_FLOAT_EQ(access.w, 180.0f / 256.0f);
    // The star filter: nine taps of sigma 4.
    CPostMaterial* fu = chain.m_basicglare.m_filteru[0]->getMaterial();
    EXPECT_FLOAT_EQ(fu->getValue(postblur::kWeight0 + 8).x, 4.0f / 512.0f);
    EXPECT_NEAR(fu->getValue(postblur::kWeight0).z / fu->getValue(postblur::kWeight0 + 4).z, std::exp(-0.5f), 1e-5f);

    // Depth samples come from the middle thirty-second of the view, around
    // what the player looks at.
    const CVector4 r = chain.m_generateDoF.getMaterial()->getValue(postdof::kGenerateTextureRect);
    EXPECT_FLOAT_EQ(r.x, 0.484375f * 1280.0f / 2048.0f);
    EXPECT_FLOAT_EQ(r.w, 0.515625f * 720.0f / 1024.0f);
    EXPECT_EQ(chain.m_generateDoF.getMaterial()->getTexture(postdof::kGenerateBaseTexture), position.get());

    // Final stages read the adapted buffers, glare, star and blur images.
    CPostMaterial* fm = chain.m_basicglare.m_Final4.getMaterial();
    EXPECT_EQ(fm->getTexture(postfinal::kLumAverage), chain.getAdaptedLuminance());
    EXPECT_EQ(fm->getTexture(postfinal::kGlareLow), chain.m_basicglare.m_BlurMax5YFilter.target.get());
    EXPECT_EQ(fm->getTexture(postfinal::kGlareHigh), chain.m_basicglare.starImages[0].get());
    EXPECT_EQ(fm->getTexture(postfinal::kBlur), chain.m_basicglare.m_Blur5YFilter.target.get());
    EXPECT_FLOAT_EQ(fm->getValue(postfinal::kFrontMotionCenterRadius).x, 0.5f * 1280.0f / 2048.0f);
}

TEST_F(HDRChainTest, SettingsChooseTheFinalStageAndTheDepthOfFieldStages)
{
    const std::vector<std::string> luminance = {"m_scaldown",          "m_RGBtoLogLuminance",
                                                "m_SumLuminance",      "m_SumLuminance_16_4",
                                                "m_SumLuminanceFinal", "m_CalculateAdaptedLuminance",
                                                "m_CopyBackAdapted"};
    const std::vector<std::string> dof = {"m_generateDoF", "m_minDoF", "m_CalculateAdaptedDOF",
                                          "m_CopyBackAdaptedDOF"};
    const std::vector<std::string> glare = {
        "m_basicglare.m_scaltoquarter",   "m_basicglare.m_Blur5XFilter",    "m_basicglare.m_Blur5YFilter",
        "m_basicglare.m_BlurMax5XFilter", "m_basicglare.m_BlurMax5YFilter", "m_basicglare.m_filteru",
        "m_basicglare.m_filterv"};
    struct Case {
        int motionBlur, depthOfField;
        bool dofStages;
        const ShaderAndMaterial* final;
    };
    const CHDRChain::BasicGlare& g = chain.m_basicglare;
    const Case cases[] = {
        {0, 0, false, &g.m_Final4NoMotionBlurNoDoF},
        {0, 1, true, &g.m_Final4NoMotionBlur},
        {4, 0, false, &g.m_Final4},
        {4, 2, true, &g.m_Final4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.motionBlur * 10 + c.depthOfField);
        settings.hdrMotionBlur = c.motionBlur;
        settings.hdrDepthOfField = c.depthOfField;
        ASSERT_TRUE(build(160, 120, 256, 128));
        frameAt(1.0, CVector3(0.0f, 0.0f, 0.0f));
        // The camera moves 50 units: full motion blur when the setting is on.
        const auto calls = frameAt(1.1, CVector3(50.0f, 0.0f, 0.0f));
        std::vector<std::string> expected = luminance;
        if (c.dofStages)
            expected.insert(expected.end(), dof.begin(), dof.end());
        expected.insert(expected.end(), glare.begin(), glare.end());
        expected.push_back(toUtf8(c.final->name));
        EXPECT_EQ(renderer.names(), expected);
        EXPECT_EQ(chain.getFrameValues().finalStage, c.final);
        EXPECT_EQ(calls.back().material, c.final->getMaterial());
        // Every stage draws into its own target.
        EXPECT_EQ(calls.back().target, chain.getOutput());
    }
}

TEST_F(HDRChainTest, AdaptationAndFocusFactorsFollowTheirSpeedsAndStayFinite)
{
    const float dt = 0.05f;
    struct Case {
        int speed;
        float adapt, focus;
    };
    const Case cases[] = {{1, dt, dt / 2}, {2, dt / 2, dt}, {3, dt / 4, 2 * dt}, {4, dt / 6, 3 * dt},
                          {5, dt / 10, 8 * dt}, {6, dt / 14, 12 * dt}, {0, dt / 4, 2 * dt}, {99, dt / 4, 2 * dt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        EXPECT_FLOAT_EQ(hdrAdaptationFactor(c.speed, dt), c.adapt);
        EXPECT_FLOAT_EQ(hdrFocusFactor(c.speed, dt), c.focus);
    }
    // Capped at 1; non-finite or negative time gives a finite factor.
    EXPECT_FLOAT_EQ(hdrFocusFactor(6, 0.25f), 1.0f);
    for (float bad : {kNaN, std::numeric_limits<float>::infinity(), -1.0f}) {
        EXPECT_TRUE(std::isfinite(hdrAdaptationFactor(1, bad)));
        EXPECT_GE(hdrAdaptationFactor(1, bad), 0.0f);
        EXPECT_TRUE(std::isfinite(hdrFocusFactor(5, bad)));
    }
    EXPECT_FLOAT_EQ(hdrFrameDt(0.1, 0.0), 0.1f);
    EXPECT_FLOAT_EQ(hdrFrameDt(7.0, 0.0), 0.25f);
    EXPECT_FLOAT_EQ(hdrFrameDt(std::nan(""), 0.0), 0.25f);
    EXPECT_FLOAT_EQ(hdrFrameDt(1.0, 2.0), 0.0f);

    // Through a frame: the first frame's dt is 0.25, and the factor lands in
    // the adaptation materials.
    settings.hdrAdaptionSpeed = 2;
    settings.hdrDepthOfField = 1;
    settings.hdrFocusAdaptionSpeed = 4;
    ASSERT_TRUE(build(160, 120, 256, 128));
    frameAt(10.0);
    EXPECT_FLOAT_EQ(chain.getFrameValues().dt, 0.25f);
    EXPECT_FLOAT_EQ(chain.m_CalculateAdaptedLuminance.getMaterial()->getValue(postlum::kAdaptTime).x, 0.125f);
    EXPECT_FLOAT_EQ(chain.m_CalculateAdaptedDOF.getMaterial()->getValue(postdof::kAdaptTime).x, 0.75f);
    frameAt(10.1);
    EXPECT_NEAR(chain.getFrameValues().dt, 0.1f, 1e-6f);
    EXPECT_NEAR(chain.m_CalculateAdaptedLuminance.getMaterial()->getValue(postlum::kAdaptTime).x, 0.05f, 1e-6f);
}

TEST_F(HDRChainTest, CameraMotionGivesMotionBlurAndAVectorAcrossTheMotion)
{
    settings.hdrMotionBlur = 2;
    ASSERT_TRUE(build(160, 120, 256, 128));
    struct Case {
        CVector3 move;
        float strength;
        float texels; // length of the motion vector in texels
    };
    const Case cases[] = {
        {CVector3(30.0f, 30.0f, 0.0f), 0.5f, std::sqrt(1800.0f) * 0.1f / 10.0f},
        {CVector3(80.0f, 80.0f, 0.0f), 0.5f, 1.0f},
        {CVector3(6.0f, 8.0f, 0.0f), 2.0f * (1.0f / 3.0f) * 0.25f, 0.1f},
        {CVector3(0.0f, 0.0f, 500.0f), 0.0f, 0.0f},
    };
    CVector3 at(0.0f, 0.0f, 0.0f);
    double time = 1.0;
    frameAt(time, at);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move.x + c.move.z);
        at = CVector3(at.x + c.move.x, at.y + c.move.y, at.z + c.move.z);
        time += 0.1;
        frameAt(time, at);
        const SHDRFrameValues& v = chain.getFrameValues();
        EXPECT_NEAR(v.motionBlurStrength, c.strength, 1e-5f);
        const float tx = v.motionVector.x * 256.0f, ty = v.motionVector.y * 128.0f;
        EXPECT_NEAR(std::sqrt(tx * tx + ty * ty), c.texels, 1e-4f);
        // The vector is across the motion: (uy, ux).
        if (c.move.x != c.move.y && c.texels > 0.0f) {
            EXPECT_GT(tx, ty);
        }
        // Final material: vector and strength.
        CPostMaterial* fm = v.finalStage->getMaterial();
        EXPECT_FLOAT_EQ(fm->getValue(postfinal::kBlurImageSpeedVector).x, v.motionVector.x);
        EXPECT_FLOAT_EQ(fm->getValue(postfinal::kNormalImage).y, v.motionBlurStrength);
    }
}

TEST_F(HDRChainTest, FinalMaterialGetsSkyEffectsLuminanceAndDepthOfFieldValues)
{
    settings.hdrLuminance = 4;
    settings.hdrGlare = 4;
    settings.hdrStarEffect = 2;
    settings.hdrBlur = true;
    settings.hdrDepthOfField = 2;
    settings.hdrAperture = 3;
    ASSERT_TRUE(build(160, 120, 256, 128));
    canvas.raiseBlur(0.5f);
    canvas.raiseSecondEffect(0.25f);
    canvas.raiseThirdEffect(0.5f);
    canvas.setFocusDistance(12.0f);
    frameAt(1.0, CVector3(0.0f, 0.0f, 0.0f), true, CVector4(1.5f, 0.1f, 1.25f, 0.75f));
    const SHDRFrameValues& v = chain.getFrameValues();
    CPostMaterial* fm = v.finalStage->getMaterial();
    EXPECT_FLOAT_EQ(v.luminanceMultiplier, 0.5f);
    EXPECT_FLOAT_EQ(fm->getValue(postfinal::kLuminanceMul).x, 0.5f);
    const CVector4 transform = fm->getValue(postfinal::kFinalColorTransform);
    EXPECT_FLOAT_EQ(transform.x, 1.5f);
    EXPECT_FLOAT_EQ(transform.y, 0.1f);
    EXPECT_FLOAT_EQ(transform.z, 1.25f);
    EXPECT_FLOAT_EQ(fm->getValue(postfinal::kThreshold).x, 0.75f);
    EXPECT_FLOAT_EQ(fm->getValue(postfinal::kWhite).x, 4.0f);
    const CVector4 n = fm->getValue(postfinal::kNormalImage);
    EXPECT_FLOAT_EQ(n.x, 0.5f);
    EXPECT_FLOAT_EQ(n.z, 0.25f);
    EXPECT_FLOAT_EQ(n.w, 0.5f);
    // 1 - 0.5 - 0.25 - 0.5 is negative: no base image.
    EXPECT_FLOAT_EQ(fm->getValue(postfinal::kNormalBase).x, 0.0f);
    const CVector4 bright = fm->getValue(postfinal::kBrightPass);
    EXPECT_FLOAT_EQ(bright.z, 0.5f);
    EXPECT_FLOAT_EQ(bright.w, 0.25f);
    const CVector4 d = fm->getValue(postfinal::kDepthOfField);
    EXPECT_FLOAT_EQ(d.x, 0.5f);
    EXPECT_FLOAT_EQ(d.y, 12.0f);
    EXPECT_FLOAT_EQ(d.z, 3.0f);
    EXPECT_FLOAT_EQ(d.w, 8.0f);
    EXPECT_EQ(fm->getTexture(postfinal::kBaseTexture), frame.get());
    EXPECT_EQ(chain.m_scaldown.getMaterial()->getTexture(postblur::kBaseTexture), frame.get());

    // Reading cleared the effects; without a sky the fixed values apply and
    // the colour transform's middle value stays.
    frameAt(1.1);
    EXPECT_FLOAT_EQ(chain.getFrameValues().effect1, 0.0f);
    EXPECT_FLOAT_EQ(chain.getFrameValues().baseImageWeight, 1.0f);
    const CVector4 t2 = fm->getValue(postfinal::kFinalColorTransform);
    EXPECT_FLOAT_EQ(t2.x, 2.0f);
    EXPECT_FLOAT_EQ(t2.y, 0.1f);
    EXPECT_FLOAT_EQ(t2.z, 2.0f);
    EXPECT_FLOAT_EQ(fm->getValue(postfinal::kThreshold).x, 0.5f);

    // With "Render_HDR_Blur" off the blur weight is neither used nor read.
    settings.hdrBlur = false;
    canvas.raiseBlur(0.75f);
    frameAt(1.2);
    EXPECT_FLOAT_EQ(chain.getFrameValues().effect1, 0.0f);
    EXPECT_FLOAT_EQ(canvas.takeBlur(), 0.75f);
    EXPECT_FLOAT_EQ(hdrLuminanceMultiplier(3), 1.0f);
    EXPECT_FLOAT_EQ(hdrLuminanceMultiplier(1), 4.0f);
}

TEST_F(HDRChainTest, LuminanceBufferIsClearedDuringTheFirstThreeFramesOnly)
{
    ASSERT_TRUE(build(160, 120, 256, 128));
    std::vector<int> flags;
    for (int i = 0; i < 5; ++i)
        for (const StageCall& c : frameAt(1.0 + 0.1 * i))
            if (c.name == "m_SumLuminanceFinal")
                flags.push_back(c.flags & 1);
    EXPECT_EQ(flags, (std::vector<int>{1, 1, 1, 0, 0}));
}

// Stages that clear their target clear it at their first run only: each
// draws its whole rectangle and nothing draws beside it, so the target keeps
// what another clear would give. Without the cuts they clear every frame.
TEST_F(HDRChainTest, ClearingStagesClearTheirTargetsAtTheirFirstRunOnly)
{
    for (const bool cuts : {true, false}) {
        chain.frameCuts = cuts;
        ASSERT_TRUE(build(160, 120, 256, 128)); // fresh stages: nothing cleared yet
        std::map<std::string, std::vector<int>> clears;
        for (int i = 0; i < 5; ++i)
            for (const StageCall& c : frameAt(1.0 + 0.1 * i))
                clears[c.name].push_back(c.flags & 1);
        EXPECT_EQ(clears["m_SumLuminanceFinal"], (std::vector<int>{1, 1, 1, 0, 0}));
        EXPECT_EQ(clears["m_CopyBackAdapted"], (std::vector<int>{0, 0, 0, 0, 0}));
        const std::vector<int> expected = cuts ? std::vector<int>{1, 0, 0, 0, 0} : std::vector<int>{1, 1, 1, 1, 1};
        for (const char* name : {"m_scaldown", "m_generateDoF", "m_basicglare.m_scaltoquarter",
                                 "m_basicglare.m_Blur5YFilter", "m_basicglare.m_filterv",
                                 "m_basicglare.m_Final4NoMotionBlur"})
            EXPECT_EQ(clears[name], expected) << name << (cuts ? " with the cuts" : " without them");
    }
}

// Once the final stage has drawn, frames with a front-motion strength of
// 0.01 or less draw it with its twin program without that term: the stage's
// name, material and target, never a clear; a stronger front motion, or a
// chain without the cuts, draws the stage itself.
TEST_F(HDRChainTest, StillFramesDrawTheFinalStageThroughItsTwinWithoutTheFrontMotionTerm)
{
    settings.hdrFrontMotion = 4;
    for (const bool cuts : {true, false}) {
        SCOPED_TRACE(cuts ? "with the cuts" : "without them");
        chain.frameCuts = cuts;
        ASSERT_TRUE(build(160, 120, 256, 128));
        const ShaderAndMaterial* stage = nullptr; // the chosen final stage, from the first frame on
        struct Step {
            CVector3 effect; // the canvas's effect vector (front motion) of the frame
            bool twin;
        };
        const Step steps[] = {
            {CVector3(0, 0, 0), false},   // the stage's first draw
            {CVector3(0, 0, 0), cuts},    // still
            {CVector3(0, 0, 100), false}, // strength (25 - 8) * 0.2 * 4 * 0.25 = 3.4
            {CVector3(0, 0, 0), false},   // 0.75 * 25: strength 2.15, still above 0.01
        };
        double time = 1.0;
        for (const Step& step : steps) {
            canvas.setEffectVector(step.effect);
            const std::vector<StageCall> calls = frameAt(time += 0.25);
            ASSERT_FALSE(calls.empty());
            if (!stage)
                stage = chain.getFrameValues().finalStage;
            ASSERT_NE(stage, nullptr);
            const StageCall& last = calls.back();
            EXPECT_EQ(chain.getFrameValues().finalStage, stage);
            EXPECT_EQ(last.name, toUtf8(stage->name));
            EXPECT_EQ(last.material, stage->getMaterial());
            EXPECT_EQ(last.target, chain.getOutput());
            EXPECT_EQ(last.scene != stage->getSceneMaterial(), step.twin)
                << chain.getFrameValues().frontMotionStrength;
            if (step.twin) {
                EXPECT_EQ(last.flags & 1, 0);
            }
        }
        // Once the smoothed motion has died down, the twin again.
        for (int i = 0; i < 200 && chain.getFrameValues().frontMotionStrength > 0.01f; ++i)
            frameAt(time += 0.25);
        frameAt(time += 0.25);
        ASSERT_LE(chain.getFrameValues().frontMotionStrength, 0.01f);
        EXPECT_EQ(renderer.calls.back().scene != stage->getSceneMaterial(), cuts);
    }
}

// A still frame whose normal branch has no glare terms runs the star filter's
// twin that writes glare and star weighted and added, and draws the final
// stage with its premixed twin. When that twin cannot draw, the plain star
// filter runs before the final stage draws another way (its still twin),
// so that one reads glare and star apart again.
TEST_F(HDRChainTest, AStillFrameReadsGlareAndStarPremixedAndOtherwiseTheStarFilterRunsPlainFirst)
{
    settings.hdrGlare = 6;
    settings.hdrStarEffect = 2;
    ASSERT_TRUE(build(160, 120, 256, 128));
    const auto starFilters = [](const std::vector<StageCall>& calls) {
        std::vector<std::string> out;
        for (const StageCall& c : calls)
            if (c.name == "m_basicglare.m_filterv" && c.material)
                out.emplace_back(c.material->desc().name);
        return out;
    };
    EXPECT_EQ(starFilters(frameAt(1.0)), (std::vector<std::string>{"Weight9Max"})) << "the stage's first draw";
    const ShaderAndMaterial* stage = chain.getFrameValues().finalStage;
    ASSERT_NE(stage, nullptr);

    std::vector<StageCall> calls = frameAt(1.25);
    EXPECT_EQ(starFilters(calls), (std::vector<std::string>{"Weight9MaxSum"}));
    for (const StageCall& c : calls)
        if (c.material && c.material->desc().name == std::string("Weight9MaxSum")) {
            const CVector4 w = c.material->getValue(postblur::kSumWeights);
            EXPECT_EQ(w.x, 0.25f) << "the star's weight";
            EXPECT_EQ(w.y, 0.75f) << "the glare's weight";
        }
    const StageCall premixed = calls.back();
    EXPECT_EQ(premixed.name, toUtf8(stage->name));
    EXPECT_NE(premixed.scene, stage->getSceneMaterial());

    renderer.refused = premixed.scene;
    calls = frameAt(1.5);
    EXPECT_EQ(starFilters(calls), (std::vector<std::string>{"Weight9MaxSum", "Weight9Max"}));
    // In order: the refused premixed draw, the plain star filter, the still twin.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[calls.size() - 3].scene, premixed.scene);
    EXPECT_EQ(calls[calls.size() - 3].name, "m_basicglare.m_Final4NoMotionBlur");
    EXPECT_EQ(calls[calls.size() - 2].name, "m_basicglare.m_filterv");
    const StageCall& still = calls.back();
    EXPECT_NE(still.scene, premixed.scene);
    EXPECT_NE(still.scene, stage->getSceneMaterial());
    EXPECT_EQ(chain.getFrameValues().finalStage, stage);
}

// Asked to, the final stage (and its twin for a still frame) draws onto the
// canvas where the output would be presented: the output's size and view
// rectangle, never a clear, and nothing left to present. Every other stage
// draws into its target as before. A renderer that cannot draw there, or a
// frame that does not ask, draws into the output, where a twin draws only
// once the stage itself has cleared it.
TEST_F(HDRChainTest, TheFinalStageDrawsOntoTheCanvasWhereAskedAndTheRendererCan)
{
    ASSERT_TRUE(build(160, 120, 256, 128));
    chain.finalOntoCanvas = true;
    renderer.canvasDraws = true;
    struct Step {
        bool ontoCanvas, rendererCan;
        bool onCanvas, twin, clears;
    };
    const Step steps[] = {
        {true, true, true, false, false},   // the stage's first draw
        {true, true, true, true, false},    // still: its twin
        {false, true, false, false, true},  // into the output, not yet cleared: the stage with its clear
        {false, true, false, true, false},  // the twin into the output
        {true, false, false, true, false},  // the renderer cannot: the twin into the output
        {true, true, true, true, false},    // onto the canvas again
    };
    double time = 1.0;
    const ShaderAndMaterial* stage = nullptr;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "frame " << &step - steps);
        chain.finalOntoCanvas = step.ontoCanvas;
        renderer.canvasDraws = step.rendererCan;
        const std::vector<StageCall> calls = frameAt(time += 0.25);
        ASSERT_FALSE(calls.empty());
        stage = chain.getFrameValues().finalStage;
        ASSERT_NE(stage, nullptr);
        const StageCall& last = calls.back();
        EXPECT_EQ(last.name, toUtf8(stage->name));
        EXPECT_EQ(last.scene != stage->getSceneMaterial(), step.twin);
        EXPECT_EQ(last.flags & 1, step.clears ? 1 : 0);
        EXPECT_EQ(chain.getFrameValues().finalOnCanvas, step.onCanvas);
        if (step.onCanvas) {
            EXPECT_EQ(last.target, nullptr);
            EXPECT_EQ(last.canvasWidth, 256);
            EXPECT_EQ(last.canvasHeight, 128);
            EXPECT_EQ(last.rect, chain.getV0());
            EXPECT_EQ(shown, nullptr);
        } else {
            EXPECT_EQ(last.target, chain.getOutput());
            EXPECT_EQ(shown, chain.getOutput());
        }
        for (size_t i = 0; i + 1 < calls.size(); ++i)
            EXPECT_NE(calls[i].target, nullptr) << calls[i].name;
    }
}

TEST_F(HDRChainTest, FrontMotionFollowsTheCanvasVectorSmoothedOverTime)
{
    settings.hdrFrontMotion = 4;
    ASSERT_TRUE(build(160, 120, 256, 128));
    canvas.setEffectVector(CVector3(0.0f, 0.0f, 100.0f));
    frameAt(1.0); // dt 0.25: motion 25 -> (25 - 8) * 0.2 * 4 * 0.25
    EXPECT_NEAR(chain.getFrameValues().frontMotion.z, 25.0f, 1e-4f);
    EXPECT_NEAR(chain.getFrameValues().frontMotionStrength, 3.4f, 1e-4f);
    frameAt(1.1); // 0.1 * 100 + 0.9 * 25
    EXPECT_NEAR(chain.getFrameValues().frontMotion.z, 32.5f, 1e-4f);
    canvas.setEffectVector(CVector3(0.0f, 0.0f, 0.0f));
    for (int i = 0; i < 40; ++i)
        frameAt(1.2 + 0.1 * i);
    EXPECT_FLOAT_EQ(chain.getFrameValues().frontMotionStrength, 0.0f);
}

TEST_F(HDRChainTest, NonFiniteInputsLeaveEveryMaterialValueFinite)
{
    settings.hdrMotionBlur = 4;
    settings.hdrFrontMotion = 4;
    settings.hdrBlur = true;
    settings.hdrDepthOfField = 1;
    ASSERT_TRUE(build(160, 120, 256, 128));
    frameAt(1.0, CVector3(1.0f, 2.0f, 3.0f));
    canvas.raiseBlur(kNaN);
    canvas.setFocusDistance(kNaN);
    canvas.setEffectVector(CVector3(kNaN, 0.0f, std::numeric_limits<float>::infinity()));
    frameAt(std::nan(""), CVector3(kNaN, kNaN, 0.0f), true, CVector4(kNaN, 0.0f, 1.0f, 0.5f));
    // And a good frame afterwards starts from finite state.
    frameAt(1.1, CVector3(1.0f, 2.0f, 3.0f));
    for (const ShaderAndMaterial* s : chain.stages()) {
        CPostMaterial* m = s->getMaterial();
        for (int i = 0; i < m->propertyCount(); ++i) {
            const CVector4 x = m->getValue(i);
            EXPECT_TRUE(std::isfinite(x.x) && std::isfinite(x.y) && std::isfinite(x.z) && std::isfinite(x.w))
                << toUtf8(s->name) << " property " << i;
        }
    }
    const SHDRFrameValues& v = chain.getFrameValues();
    EXPECT_TRUE(std::isfinite(v.frontMotion.x) && std::isfinite(v.frontMotion.z));
    EXPECT_FLOAT_EQ(v.motionBlurStrength, 0.0f);
}

TEST_F(HDRChainTest, AResizedCanvasOrPositionTargetRebuildsTheChainAtTheNextFrame)
{
    ASSERT_TRUE(build(160, 120, 256, 128));
    frameAt(1.0);
    CQelBitmap* oldOutput = chain.getOutput();
    EXPECT_EQ(oldOutput->getWidth(), 256);

    // The window grows; the render mode pads its targets anew.
    canvas.setPixelSize(CIVector2(320, 180));
    position->setSize(512, 256, 1);
    const auto calls = frameAt(1.1);
    expectLevel(chain.getLevels()[0], 512, 256, 320, 180);
    EXPECT_EQ(chain.getV2(), (SStageRect{0, 19, 80, 64}));
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().target->getWidth(), 512);
    EXPECT_EQ(calls.back().target->getHeight(), 256);
    EXPECT_EQ(calls.back().rect, (SStageRect{0, 76, 320, 256}));
    EXPECT_EQ(chain.getFrameCounter(), 1);
}

TEST_F(HDRChainTest, StagesUseTheInstalledRendererWhenTheSetUpNamesNone)
{
    RecordingStageRenderer installed;
    installHDRStageRenderer(&installed);
    canvas.setPixelSize(CIVector2(160, 120));
    position = canvas.createBitmap();
    position->setSize(256, 128, 1);
    SHDRChainSetup setup;
    setup.canvas = &canvas;
    setup.manager = &manager;
    setup.settings = &settings;
    setup.positionTarget = position.get();
    ASSERT_TRUE(chain.build(setup));
    installHDRStageRenderer(nullptr);
    frameAt(1.0);
    EXPECT_FALSE(installed.calls.empty());
    EXPECT_TRUE(renderer.calls.empty());
}

} // namespace
