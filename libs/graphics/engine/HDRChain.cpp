/*
 * Runs the HDR post-processing of a rendered frame as a chain of shader stages, each drawing a
 * rectangle of a small bitmap that later stages read as a texture. build() derives the level
 * sizes, creates the bitmaps and binds every stage once; postProcess() then sets the values of the
 * frame and runs the stages in a fixed order: luminance, focus, glare, final image. Luminance and
 * focus carry state from frame to frame in the right texel of 2x1 bitmaps, so their clears and
 * rectangles matter. The free functions hold the arithmetic for sizes, time factors and tone
 * figures. A change of canvas size or position target makes postProcess() rebuild everything
 * first.
 */
#include "engine/HDRChain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bitmap/PixelFormat.h"
#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "containers/Array.h"
#include "core/Log.h"
#include "core/Report.h"
#include "engine/RenderSettings.h"
#include "gl/texture/NearestSampling.h"
#include "math/Numeric.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "shader/forward/SceneManager.h"
#include "shader/forward/SceneShader.h"
#include "shader/forward/ShaderProgram.h"
#include "shader/post/BlurPrograms.h"
#include "shader/post/DepthOfFieldPrograms.h"
#include "shader/post/FinalGlarePrograms.h"
#include "shader/post/LuminancePrograms.h"
#include "text/TextConvert.h"

namespace {

// Format of every intermediate image of the chain; only the final output image uses kOutputFormat.
const int32_t kFloatFormat = TBitmapFormat{2, 16, 16, true}.pack();
constexpr int32_t kOutputFormat = 1;
constexpr int kLevelCount = 10;
// Serves twice in hdrFrameDt: as the step when the time difference is not finite, and as the
// longest step a frame may report.
constexpr float kFirstFrameDt = 0.25f;
// This is 31/64. The focus samples run from this share of the view to one minus it, 33/64, which
// leaves a window of 2/64 = 1/32 around the centre.
constexpr float kFocusSampleFrom = 0.484375f;

// A function-local static exists from the first call on, so a renderer can be installed during
// static initialisation of another unit. The pointer is not owned.
IHDRStageRenderer*& installedRenderer()
{
    static IHDRStageRenderer* renderer = nullptr;
    return renderer;
}

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// Half of a level value, halves rounded away from zero.
float halfLevel(float v) { return std::round(v * 0.5f); }

// Writes one vec3 per tap: the offset in x and y, then the weight. The list must have an odd
// length, 2 * radius + 1, with the centre tap in the middle. Five weights give radius 2 and
// offsets of -2 to 2 steps in the slots kWeight0 to kWeight0 + 4. Passing 0 for one step makes the
// filter run along the other axis only.
void setTaps(CPostMaterial* m, const std::vector<float>& weights, float stepX, float stepY)
{
    const int radius = static_cast<int>(weights.size() / 2);
    for (int k = -radius; k <= radius; ++k)
        m->setVec3(postblur::kWeight0 + k + radius, static_cast<float>(k) * stepX, static_cast<float>(k) * stepY,
                   weights[static_cast<size_t>(k + radius)]);
}

// The length of the result follows r, which the kernel function fills in, and not the radius asked
// for. setTaps derives its own radius from that length, so the two stay in step.
std::vector<float> gaussian(int radius, float sigma)
{
    Array<float> kernel;
    int r = 0;
    makeGaussianKernelFixed(kernel, sigma, radius, r);
    std::vector<float> out;
    for (int i = 0; i < 2 * r + 1; ++i)
        out.push_back(kernel[i]);
    return out;
}

} // namespace

void computeScalDownLevels(std::vector<SScalDownInfo>& levels, int textureWidth, int textureHeight, int viewWidth,
                           int viewHeight)
{
    if (levels.size() != kLevelCount)
        levels.assign(kLevelCount, SScalDownInfo{});
    float v[4] = {static_cast<float>(textureWidth), static_cast<float>(textureHeight), static_cast<float>(viewWidth),
                  static_cast<float>(viewHeight)};
    for (int i = 0; i < kLevelCount; ++i) {
        SScalDownInfo& l = levels[static_cast<size_t>(i)];
        if (i > 0)
            for (float& f : v)
                f = halfLevel(f);
        l.textureWidth = v[0];
        l.textureHeight = v[1];
        l.viewWidth = v[2];
        l.viewHeight = v[3];
        // The floats are whole numbers here as long as the input was, because each halving rounds;
        // the casts therefore lose nothing.
        l.iTextureWidth = static_cast<int32_t>(v[0]);
        l.iTextureHeight = static_cast<int32_t>(v[1]);
        l.iViewWidth = static_cast<int32_t>(v[2]);
        l.iViewHeight = static_cast<int32_t>(v[3]);
    }
}

// The result holds two corners, not a corner and a size. The view sits at the high-y end of its
// texture: a 512x256 level with a 320x180 view gives {0, 76, 320, 256}. Only when both view sides
// are 0 does the whole target count as the view.
SStageRect levelViewRect(const SScalDownInfo& level, int targetWidth, int targetHeight)
{
    if (level.iViewWidth == 0 && level.iViewHeight == 0)
        return {0, 0, targetWidth, targetHeight};
    return {0, level.iTextureHeight - level.iViewHeight, level.iViewWidth, level.iTextureHeight};
}

// build() looks up the installed renderer once, when its setup names none. A chain that is already
// built keeps the renderer it took until its next build.
void installHDRStageRenderer(IHDRStageRenderer* renderer) { installedRenderer() = renderer; }
IHDRStageRenderer* installedHDRStageRenderer() { return installedRenderer(); }

// The difference is taken in double and only then narrowed, so large clock values don't lose the
// small step. A clock that runs backwards gives 0, a pause of 3 seconds gives 0.25, and a NaN or
// infinite time gives 0.25 as well.
float hdrFrameDt(double now, double lastTime)
{
    const double d = now - lastTime;
    if (!std::isfinite(d))
        return kFirstFrameDt;
    return static_cast<float>(std::clamp(d, 0.0, static_cast<double>(kFirstFrameDt)));
}

// Here a higher speed number means a smaller factor, the reverse of hdrFocusFactor. With dt =
// 0.25, speed 1 gives 0.25, speed 2 gives 0.125 and speed 6 about 0.018. Speed 3 and unknown
// values share the default, which gives 0.0625. A dt that is not finite counts as 0, so it gives a
// factor of 0.
float hdrAdaptationFactor(int32_t speed, float dt)
{
    dt = finiteOr(dt, 0.0f);
    float f;
    switch (speed) {
    case 1: f = dt; break;
    case 2: f = dt / 2.0f; break;
    case 4: f = dt / 6.0f; break;
    case 5: f = dt / 10.0f; break;
    case 6: f = dt / 14.0f; break;
    default: f = dt / 4.0f; break;
    }
    return std::clamp(f, 0.0f, 1.0f);
}

// A higher speed number gives a larger factor. The clamp matters here, as the products can exceed
// 1: speed 6 with dt = 0.05 gives 0.6, but with dt = 0.25 it would give 3 and is held at 1. Speed
// 3 and unknown values use the default of twice dt.
float hdrFocusFactor(int32_t speed, float dt)
{
    dt = finiteOr(dt, 0.0f);
    float f;
    switch (speed) {
    case 1: f = dt / 2.0f; break;
    case 2: f = dt; break;
    case 4: f = 3.0f * dt; break;
    case 5: f = 8.0f * dt; break;
    case 6: f = 12.0f * dt; break;
    default: f = 2.0f * dt; break;
    }
    return std::clamp(f, 0.0f, 1.0f);
}

// Each step of the setting halves the multiplier, with 3 as the neutral value: 1 gives 4, 3 gives
// 1 and 5 gives 0.25. Subtracting in double keeps extreme integers from overflowing.
float hdrLuminanceMultiplier(int32_t luminance)
{
    return static_cast<float>(std::exp2(-(static_cast<double>(luminance) - 3.0)));
}

// Repeats the tone mapping arithmetic on the CPU so that the log can show what a given pixel
// becomes; nothing here affects the image. The formulas have to follow the final stage's shaders,
// or the logged figures stop describing the picture. White is a divisor and must not be 0.
SHDRToneFigures hdrToneFigures(float frameLuminance, float adaptedLuminance, float pixel, float luminanceMultiplier,
                               float white, const CVector3& colourTransform, float threshold, float glareWeight,
                               float starWeight)
{
    SHDRToneFigures f;
    f.frameLuminance = frameLuminance;
    f.adaptedLuminance = adaptedLuminance;
    f.luminanceMultiplier = luminanceMultiplier;
    f.white = white;
    f.colourTransform = colourTransform;
    f.threshold = threshold;
    f.glareWeight = glareWeight;
    f.starWeight = starWeight;
    // The final stage's vertex stage, then its fragment stage for a grey
    // pixel whose blur and glare images are as bright as the pixel.
    f.lumavg = adaptedLuminance * luminanceMultiplier;
    // The quotient of logarithms is log10(lumavg + 1). A black scene gives 1.03 - 2/2 = 0.03; an
    // average of 9 gives 1.03 - 2/3, about 0.363. The result rises with the average and stays
    // below 1.03.
    f.middleGrey = 1.03f - 2.0f / (2.0f + std::log(f.lumavg + 1.0f) / std::log(10.0f));
    // The added 0.001 keeps the division defined when the average luminance is 0.
    const auto scale = [&](float c) { return c * f.middleGrey / (f.lumavg + 0.001f); };
    f.scaled = scale(pixel);
    // With lumavg 9, a multiplier of 1, white 4 and a pixel of 9, scaled is about 0.363 and the
    // result 0.363 * 1.091 / 0.863, about 0.459.
    f.toneMapped = f.scaled * (1.0f + f.scaled / white) / (0.5f + f.scaled);
    const float b = scale(pixel * (glareWeight + starWeight));
    // The threshold is taken off after the curve, and what falls below it counts as 0, not as a
    // negative glare. The next step maps t to t / (1 + t), which stays below 1: t = 3 gives 0.75.
    const float t = std::max(b * (1.0f + b / white) - threshold, 0.0f);
    f.brightPass = t / (1.0f + t);
    // Only gain (x) and offset (y) of the colour transform apply; for a grey pixel the saturation
    // in z has nothing to change.
    f.shown = std::clamp((f.toneMapped + f.brightPass) * colourTransform.x + colourTransform.y, 0.0f, 1.0f);
    return f;
}

// The format string and the argument list must stay in the same order, since snprintf cannot check
// them at run time. Text beyond the buffer is cut off, not written past its end.
std::string hdrToneFiguresLine(const SHDRToneFigures& f)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "HDR luminance: frame %.4f, adapted %.4f, times %.3f gives %.4f; middle grey %.4f, white %.2f; "
                  "sky: colour gain %.3f, offset %.3f, saturation %.3f, bright-pass threshold %.3f; a pixel of the "
                  "adapted luminance: scaled %.4f, tone mapped %.4f, bright pass %.4f, shown %.4f (grey %d of 255)",
                  f.frameLuminance, f.adaptedLuminance, f.luminanceMultiplier, f.lumavg, f.middleGrey, f.white,
                  f.colourTransform.x, f.colourTransform.y, f.colourTransform.z, f.threshold, f.scaled,
                  f.toneMapped, f.brightPass, f.shown, static_cast<int>(std::lround(f.shown * 255.0f)));
    return text;
}

// --- ShaderAndMaterial

ShaderAndMaterial::~ShaderAndMaterial() { release(); }

// Starts from a released stage, so target, name and the cleared state are gone afterwards and the
// caller sets the target after init, never before. A shader taken from the shared stage wins over
// the factory, which means the shared stage must have been initialised first. The material is not
// taken from it: without a given material the stage gets its own copy of the shader's table, so
// two stages can run one shader with different textures and steps.
void ShaderAndMaterial::init(scenemanager::SceneManager* manager, HDRShaderFactory factory, CPostMaterial* material,
                             const char* stageName, ShaderAndMaterial* shared)
{
    release();
    name = fromUtf8(stageName);
    m_manager = manager;
    if (shared && shared->m_shader)
        m_shader = shared->m_shader;
    else if (factory)
        m_shader = factory(manager);
    m_material = material;
    if (!m_material && m_shader) {
        // A new material of the shader's own table.
        if (auto* post = dynamic_cast<CPostShader*>(m_shader->getShaderInterface(0)))
            m_material = new CPostMaterial(*post->desc().material);
    }
    // Joins shader and material for the renderer. If this stays empty, run, runOntoCanvas and
    // canDraw all answer false, so a stage whose shader could not be made is skipped instead of
    // drawn.
    if (m_manager && m_shader)
        m_sceneMaterial = m_manager->createMaterial(m_shader.get(), m_material.get(), 0);
}

// With a null source the call below takes the plain drawing path, and the empty rectangle is not
// used.
bool ShaderAndMaterial::run(IHDRStageRenderer* renderer, bool clearOnce)
{
    return runNearestInside(renderer, clearOnce, SStageRect{0, 0, 0, 0}, nullptr);
}

// Draws the stage into its target. Returns false without drawing when the renderer, the scene
// material or the target is missing. The source selects the variant that may sample it by nearest
// texel inside the given rectangle.
bool ShaderAndMaterial::runNearestInside(IHDRStageRenderer* renderer, bool clearOnce, const SStageRect& nearest,
                                         CQelBitmap* source)
{
    if (!renderer || !m_sceneMaterial || !target)
        return false;
    // With clearOnce the target is cleared by the first successful run only; without it, a stage
    // whose clear flag is set clears on each run.
    const bool clearNow = clear && !(clearOnce && m_cleared);
    const int flags = clearNow ? 1 : 0;
    const bool drawn =
        source ? renderer->renderToBitmapNearestInside(m_manager, m_sceneMaterial.get(), target.get(), face,
                                                       rectangle, flags, name, nearest, source)
               : renderer->renderToBitmap(m_manager, m_sceneMaterial.get(), target.get(), face, rectangle, flags,
                                          name);
    // Recorded only after a successful draw, so a failed first attempt leaves the clear still to
    // be done.
    if (drawn && clearNow)
        m_cleared = true;
    return drawn;
}

// The target gives only the size here and its pixels are not touched. For that reason the cleared
// state does not change either, which drawFinal relies on through hasCleared().
bool ShaderAndMaterial::runOntoCanvas(IHDRStageRenderer* renderer)
{
    if (!renderer || !m_sceneMaterial || !target)
        return false;
    return renderer->renderToCanvas(m_manager, m_sceneMaterial.get(), target->getWidth(), target->getHeight(),
                                    rectangle, name);
}

// A shader whose interface is not a program interface counts as drawable once the scene material
// exists. runFinal asks both before and after a draw, so a program found unusable during the draw
// counts as not drawn.
bool ShaderAndMaterial::canDraw() const
{
    auto* program = m_shader ? dynamic_cast<CProgramShaderInterface*>(m_shader->getShaderInterface(0)) : nullptr;
    return m_sceneMaterial && (!program || program->canDraw());
}

// Leaves clear, face and rectangle as they were; whoever initialises the stage again has to set
// them if they should differ. Calling it on an empty stage does no harm, and init does so each
// time.
void ShaderAndMaterial::release()
{
    m_material = nullptr;
    m_sceneMaterial = nullptr;
    name = CQelString();
    target = nullptr;
    m_shader = nullptr;
    m_cleared = false;
}

scenemanager::Shader* ShaderAndMaterial::getShader() const { return m_shader.get(); }
CPostMaterial* ShaderAndMaterial::getMaterial() const { return m_material.get(); }
scenemanager::PixelMaterial* ShaderAndMaterial::getSceneMaterial() const { return m_sceneMaterial.get(); }

// --- CHDRChain

CHDRChain::CHDRChain() = default;

CHDRChain::~CHDRChain() { release(); }

// Returns null when there is no canvas to create the bitmap. Sides below 1 are raised to 1, so
// that a degenerate level still yields an image.
qel_refptr<CQelBitmap> CHDRChain::makeBitmap(int width, int height, int32_t format)
{
    qel_refptr<CQelBitmap> b(m_setup.canvas ? m_setup.canvas->createBitmap() : nullptr);
    if (!b)
        return nullptr;
    b->setWrapS(3);
    b->setWrapT(3);
    b->setMagFilter(1);
    b->setMinFilter(1);
    b->setSize(std::max(width, 1), std::max(height, 1), format);
    return b;
}

// When globals are given, their target decides even if it is null; the setup's own pointer is used
// only without globals. The value is read anew on each call because the globals may swap the
// bitmap, which needsRebuild detects.
CQelBitmap* CHDRChain::currentPositionTarget() const
{
    return m_setup.globals ? m_setup.globals->positionTarget.get() : m_setup.positionTarget;
}

// The view's part of the full-size level. An empty rectangle comes back as long as no build has
// filled the levels.
SStageRect CHDRChain::getV0() const
{
    if (m_levels.size() < 3)
        return {};
    return levelViewRect(m_levels[0], m_levels[0].iTextureWidth, m_levels[0].iTextureHeight);
}

// The same for level 2, a quarter of each side, where the glare images live. A 2048x1024 texture
// with a 1280x720 view gives {0, 76, 320, 256}.
SStageRect CHDRChain::getV2() const
{
    if (m_levels.size() < 3)
        return {};
    return levelViewRect(m_levels[2], m_levels[2].iTextureWidth, m_levels[2].iTextureHeight);
}

// Can be called again at any time, as it releases the old chain first. Returns false and stays
// inactive when HDR is switched off, OpenGL 2 is not supported, or there is no position target
// with a positive size; postProcess then hands frames through.
bool CHDRChain::build(const SHDRChainSetup& setup)
{
    release();
    m_setup = setup;
    m_renderer = setup.renderer ? setup.renderer : installedHDRStageRenderer();
    m_active = false;

    CQelBitmap* position = currentPositionTarget();
    const int tw = position ? position->getWidth() : 0;
    const int th = position ? position->getHeight() : 0;
    const int vw = setup.canvas ? setup.canvas->getPixelWidth() : 0;
    const int vh = setup.canvas ? setup.canvas->getPixelHeight() : 0;
    computeScalDownLevels(m_levels, tw, th, vw, vh);
    // These records are made before the checks below, so needsRebuild compares against the latest
    // attempt even when that attempt did not activate the chain.
    m_builtCanvasWidth = vw;
    m_builtCanvasHeight = vh;
    m_builtPositionTarget = position;
    m_builtPositionWidth = tw;
    m_builtPositionHeight = th;

    const bool wanted = setup.canvas && setup.manager && setup.settings && setup.canvas->supportsOpenGL2() &&
                        setup.settings->getHDRActive();
    if (!wanted || !position || tw <= 0 || th <= 0) {
        // The flag in the globals is written on both outcomes, so a rebuild that fails also takes
        // back the 1 of an earlier success.
        if (setup.globals)
            setup.globals->hdrActive = 0;
        return false;
    }
    if (setup.globals)
        setup.globals->hdrActive = 1;
    m_active = true;
    buildStages();
    return m_active;
}

// Creates images and stages in dependency order: a bitmap must exist before a material can bind
// it, and a stage must be initialised before another shares its shader. The bindings made here
// stay for the life of the chain; only per-frame values and the incoming frame are set later.
// Several filter pairs share one temporary image, so each horizontal pass must be followed by its
// vertical pass before the next pair starts.
void CHDRChain::buildStages()
{
    scenemanager::SceneManager* sm = m_setup.manager;
    CQelBitmap* position = currentPositionTarget();
    const SScalDownInfo& L0 = m_levels[0];
    const SScalDownInfo& L2 = m_levels[2];

    // Luminance.
    m_scaldown.init(sm, &createScalDownShader, nullptr, "m_scaldown");
    // The view's share of the texture is spread over 64 target texels. With 1280 of 2048 texels in
    // use, the step is 0.625 / 64, and 64 steps end exactly at the edge of the view instead of in
    // the padding.
    m_scaldown.getMaterial()->setVec2(postblur::kFragmentToTexture, L0.viewWidth / L0.textureWidth / 64.0f,
                                      L0.viewHeight / L0.textureHeight / 64.0f);
    m_scaled = makeBitmap(64, 64, kFloatFormat);
    m_scaldown.target = m_scaled;
    m_scaldown.rectangle = {0, 0, 64, 64};
    m_scaldown.clear = 1;

    m_RGBtoLogLuminance.init(sm, &createRGBtoLogLuminanceShader, nullptr, "m_RGBtoLogLuminance");
    m_RGBtoLogLuminance.getMaterial()->setTexture(postlum::kLogBaseTexture, m_scaled.get());
    m_RGBtoLogLuminance.getMaterial()->setVec2(postlum::kLogFragmentToTexture, 1.0f / 64.0f, 1.0f / 64.0f);
    m_log64 = makeBitmap(64, 64, kFloatFormat);
    m_RGBtoLogLuminance.target = m_log64;
    m_RGBtoLogLuminance.rectangle = {0, 0, 64, 64};
    m_lum16 = makeBitmap(16, 16, kFloatFormat);
    m_lum4 = makeBitmap(4, 4, kFloatFormat);
    m_lum2x1 = makeBitmap(2, 1, kFloatFormat);
    m_lum1x1 = makeBitmap(1, 1, kFloatFormat);

    m_SumLuminance.init(sm, &createSumLuminanceShader, nullptr, "m_SumLuminance");
    m_SumLuminance.getMaterial()->setTexture(postlum::kSumBaseTexture, m_log64.get());
    // The luminance images shrink from 64 to 16 to 4 to 1 per side, so at each stage one target
    // texel stands for a block of 4x4 source texels. The two values are the size of a target texel
    // and of a source texel, 1/16 and 1/64 here.
    m_SumLuminance.getMaterial()->setVec2(postlum::kSumFragmentToTexture, 1.0f / 16.0f, 1.0f / 16.0f);
    m_SumLuminance.getMaterial()->setVec2(postlum::kSumFragmentToPixel, 1.0f / 64.0f, 1.0f / 64.0f);
    m_SumLuminance.target = m_lum16;
    m_SumLuminance.rectangle = {0, 0, 16, 16};

    m_SumLuminance_16_4.init(sm, nullptr, nullptr, "m_SumLuminance_16_4", &m_SumLuminance);
    m_SumLuminance_16_4.getMaterial()->setTexture(postlum::kSumBaseTexture, m_lum16.get());
    m_SumLuminance_16_4.getMaterial()->setVec2(postlum::kSumFragmentToTexture, 0.25f, 0.25f);
    m_SumLuminance_16_4.getMaterial()->setVec2(postlum::kSumFragmentToPixel, 1.0f / 16.0f, 1.0f / 16.0f);
    m_SumLuminance_16_4.target = m_lum4;
    m_SumLuminance_16_4.rectangle = {0, 0, 4, 4};

    m_SumLuminanceFinal.init(sm, &createSumLuminanceFinalShader, nullptr, "m_SumLuminanceFinal");
    m_SumLuminanceFinal.getMaterial()->setTexture(postlum::kFinalBaseTexture, m_lum4.get());
    m_SumLuminanceFinal.getMaterial()->setVec2(postlum::kFinalFragmentToTexture, 1.0f, 1.0f);
    m_SumLuminanceFinal.getMaterial()->setVec2(postlum::kFinalFragmentToPixel, 0.25f, 0.25f);
    m_SumLuminanceFinal.target = m_lum2x1;
    // Writes only the left texel of the 2x1 image, the luminance of the current frame. The right
    // texel holds the adapted luminance of earlier frames and must survive this draw.
    m_SumLuminanceFinal.rectangle = {0, 0, 1, 1};

    m_CalculateAdaptedLuminance.init(sm, &createCalculateAdaptedLuminanceShader, nullptr,
                                     "m_CalculateAdaptedLuminance");
    m_CalculateAdaptedLuminance.getMaterial()->setTexture(postlum::kAdaptBaseTexture, m_lum2x1.get());
    // The stage reads both texels of the 2x1 image, and in OpenGL a texture must not be read while
    // it is drawn into. The result therefore goes to a separate 1x1 image, and the copy-back stage
    // then puts it into the right texel for the next frame.
    m_CalculateAdaptedLuminance.target = m_lum1x1;
    m_CalculateAdaptedLuminance.rectangle = {0, 0, 1, 1};

    m_CopyBackAdapted.init(sm, &createCopyBackAdaptedShader, nullptr, "m_CopyBackAdapted");
    m_CopyBackAdapted.getMaterial()->setTexture(0, m_lum1x1.get());
    m_CopyBackAdapted.target = m_lum2x1;
    m_CopyBackAdapted.rectangle = {1, 0, 2, 1};

    // Focus.
    m_depthSamples = makeBitmap(4, 4, kFloatFormat);
    // Same arrangement as for luminance: the left texel takes the current focus value, the right
    // one the adapted value, with the 1x1 image in between.
    m_focus2x1 = makeBitmap(2, 1, kFloatFormat);
    m_focus1x1 = makeBitmap(1, 1, kFloatFormat);

    m_generateDoF.init(sm, &createGenerateDoFImageShader, nullptr, "m_generateDoF");
    m_generateDoF.getMaterial()->setTexture(postdof::kGenerateBaseTexture, position);
    m_generateDoF.getMaterial()->setVec2(postdof::kGenerateFragmentToTexture, 0.25f, 0.25f);
    // The focus follows what the player looks at: the samples cover the
    // middle thirty-second of the view on each axis, around its centre. A
    // wider patch puts the nearest sample on the ground below the centre
    // whenever the view looks along a slope (at the start view the middle
    // eighth focused at 7.5 units while the centre showed ground 11 units
    // away), and everything a little beyond what the player looks at blurred.
    const float sx = L0.viewWidth / L0.textureWidth, sy = L0.viewHeight / L0.textureHeight;
    // The window is scaled to the view's share of the texture. With a share of 0.625 it runs from
    // about 0.303 to 0.322, centred on 0.3125, the middle of the view.
    m_generateDoF.getMaterial()->setVec4(postdof::kGenerateTextureRect, kFocusSampleFrom * sx,
                                         kFocusSampleFrom * sy, (1.0f - kFocusSampleFrom) * sx,
                                         (1.0f - kFocusSampleFrom) * sy);
    m_generateDoF.target = m_depthSamples;
    m_generateDoF.rectangle = {0, 0, 4, 4};
    m_generateDoF.clear = 1;

    m_minDoF.init(sm, &createMinDoFImageShader, nullptr, "m_minDoF");
    m_minDoF.getMaterial()->setTexture(postdof::kMinBaseTexture, m_depthSamples.get());
    m_minDoF.getMaterial()->setVec2(postdof::kMinFragmentToTexture, 1.0f, 1.0f);
    m_minDoF.getMaterial()->setVec2(postdof::kMinFragmentToPixel, 0.25f, 0.25f);
    m_minDoF.target = m_focus2x1;
    m_minDoF.rectangle = {0, 0, 1, 1};

    m_CalculateAdaptedDOF.init(sm, &createCalculateAdaptedDoFShader, nullptr, "m_CalculateAdaptedDOF");
    m_CalculateAdaptedDOF.getMaterial()->setTexture(postdof::kAdaptBaseTexture, m_focus2x1.get());
    m_CalculateAdaptedDOF.target = m_focus1x1;
    m_CalculateAdaptedDOF.rectangle = {0, 0, 1, 1};

    m_CopyBackAdaptedDOF.init(sm, &createCopyBackAdaptedDoFShader, nullptr, "m_CopyBackAdaptedDOF");
    m_CopyBackAdaptedDOF.getMaterial()->setTexture(0, m_focus1x1.get());
    m_CopyBackAdaptedDOF.target = m_focus2x1;
    m_CopyBackAdaptedDOF.rectangle = {1, 0, 2, 1};

    // Time and frame count start over with each build. A first frame whose clock is past 0.25 thus
    // gets the full step of 0.25, and the clearing of the luminance image during the first three
    // frames happens again, which the new bitmaps need.
    m_lastTime = 0.0;
    m_frameCounter = 0;
    // As large as the whole texture, not just the view; the final stages draw only the view's
    // rectangle of it.
    m_output = makeBitmap(L0.iTextureWidth, L0.iTextureHeight, kOutputFormat);

    // Glare.
    BasicGlare& g = m_basicglare;
    g.cameraX = g.cameraY = 0.0f;
    g.motion = CVector3(0.0f, 0.0f, 0.0f);
    const SStageRect v2 = getV2();
    const float qx = 1.0f / L2.textureWidth, qy = 1.0f / L2.textureHeight;
    const float qsx = L2.viewWidth / L2.textureWidth, qsy = L2.viewHeight / L2.textureHeight;

    // Borrows the shader of m_scaldown but brings its own material, because the two stages need
    // different texel steps.
    g.m_scaltoquarter.init(sm, nullptr, new ScalDown_Material(), "m_basicglare.m_scaltoquarter", &m_scaldown);
    g.m_scaltoquarter.getMaterial()->setVec2(postblur::kFragmentToTexture, qx, qy);
    m_quarter = makeBitmap(L2.iTextureWidth, L2.iTextureHeight, kFloatFormat);
    g.m_scaltoquarter.target = m_quarter;
    g.m_scaltoquarter.rectangle = v2;
    g.m_scaltoquarter.clear = 1;
    m_glare = makeBitmap(L2.iTextureWidth, L2.iTextureHeight, kFloatFormat);
    m_blur = makeBitmap(L2.iTextureWidth, L2.iTextureHeight, kFloatFormat);
    m_temporary = makeBitmap(L2.iTextureWidth, L2.iTextureHeight, kFloatFormat);

    const std::vector<float> w5 = gaussian(2, 2.0f);
    // Sets up one pass of a separable blur. The texel step is non-zero along one axis only, and
    // the access rectangle limits reads to the view's share of the quarter image. runTaps later
    // reads source and radius back from this material, so the taps and the access rectangle must
    // be set as they are here.
    auto tapStage = [&](ShaderAndMaterial& stage, HDRShaderFactory factory, const char* stageName,
                        ShaderAndMaterial* shared, CQelBitmap* source, const qel_refptr<CQelBitmap>& target,
                        const std::vector<float>& weights, bool horizontal, int accessIndex) {
        stage.init(sm, shared ? nullptr : factory, nullptr, stageName, shared);
        CPostMaterial* m = stage.getMaterial();
        m->setTexture(postblur::kBaseTexture, source);
        m->setVec2(postblur::kFragmentToTexture, qx, qy);
        setTaps(m, weights, horizontal ? qx : 0.0f, horizontal ? 0.0f : qy);
        m->setVec4(accessIndex, 0.0f, 0.0f, qsx, qsy);
        stage.target = target;
        stage.rectangle = v2;
        stage.clear = 1;
    };
    const int access5 = postblur::accessRect(5), access9 = postblur::accessRect(9);
    // Two pairs start from the quarter image: the plain blur ends in m_blur, the max variant in
    // m_glare. Both pass through m_temporary.
    tapStage(g.m_Blur5XFilter, &createWeight5Shader, "m_basicglare.m_Blur5XFilter", nullptr, m_quarter.get(),
             m_temporary, w5, true, access5);
    tapStage(g.m_Blur5YFilter, nullptr, "m_basicglare.m_Blur5YFilter", &g.m_Blur5XFilter, m_temporary.get(), m_blur,
             w5, false, access5);
    tapStage(g.m_BlurMax5XFilter, &createWeight5MaxShader, "m_basicglare.m_BlurMax5XFilter", nullptr,
             m_quarter.get(), m_temporary, w5, true, access5);
    tapStage(g.m_BlurMax5YFilter, nullptr, "m_basicglare.m_BlurMax5YFilter", &g.m_BlurMax5XFilter,
             m_temporary.get(), m_glare, w5, false, access5);

    // The star image starts from m_glare, not from the quarter image, so the max blur has to run
    // before the star filters.
    g.starImages.assign(1, makeBitmap(L2.iTextureWidth, L2.iTextureHeight, kFloatFormat));
    g.m_filteru.clear();
    g.m_filterv.clear();
    g.m_filteru.push_back(std::make_unique<ShaderAndMaterial>());
    g.m_filterv.push_back(std::make_unique<ShaderAndMaterial>());
    const std::vector<float> w9 = gaussian(4, 4.0f);
    tapStage(*g.m_filteru[0], &createWeight9MaxShader, "m_basicglare.m_filteru", nullptr, m_glare.get(), m_temporary,
             w9, true, access9);
    tapStage(*g.m_filterv[0], nullptr, "m_basicglare.m_filterv", g.m_filteru[0].get(), m_temporary.get(),
             g.starImages[0], w9, false, access9);
    // An alternative to the plain vertical star filter, with the same source and target plus the
    // glare image as second texture. postProcess runs one or the other in a frame.
    tapStage(m_filtervSum, &createWeight9MaxSumShader, "m_basicglare.m_filterv", nullptr, m_temporary.get(),
             g.starImages[0], w9, false, access9);
    m_filtervSum.getMaterial()->setTexture(postblur::kSumAddedTexture, m_glare.get());
    // It runs only after the plain star filter cleared the star image.
    m_filtervSum.clear = 0;
    m_starPremixed = false;

    // The three final stages.
    const SStageRect v0 = getV0();
    // Each final stage gets its own material with the same bindings. All three draw into the one
    // output image, so which of them ran does not matter to the reader of m_output.
    auto finalStage = [&](ShaderAndMaterial& stage, HDRShaderFactory factory) {
        stage.init(sm, factory, new FinalBasicGlare4Pass_Material(), "m_basicglare.m_Final4NoMotionBlur");
        CPostMaterial* m = stage.getMaterial();
        m->setTexture(postfinal::kLumAverage, m_lum1x1.get());
        m->setTexture(postfinal::kFocusDistance, m_focus1x1.get());
        m->setTexture(postfinal::kGlareLow, m_glare.get());
        m->setTexture(postfinal::kGlareHigh, g.starImages[0].get());
        m->setTexture(postfinal::kBlur, m_blur.get());
        m->setTexture(postfinal::kPosition, position);
        m->setVec2(postfinal::kFragmentToTexture, 1.0f / L0.textureWidth, 1.0f / L0.textureHeight);
        m->setVec4(postfinal::kAccessRect, 0.0f, 0.0f, sx, sy);
        m->setVec4(postfinal::kFrontMotionCenterRadius, 0.5f * sx, 0.5f * sy, 0.5f * sx, 0.5f * sy);
        stage.target = m_output;
        stage.rectangle = v0;
        stage.clear = 1;
    };
    finalStage(g.m_Final4, &createFinalBasicGlare4PassShader);
    g.m_Final4.name = fromUtf8("m_basicglare.m_Final4");
    finalStage(g.m_Final4NoMotionBlur, &createFinalBasicGlare4PassNoMotionBlurShader);
    finalStage(g.m_Final4NoMotionBlurNoDoF, &createFinalBasicGlare4PassNoMotionBlurNoDoFShader);
    // Their twins share material and target; the stage cleared the target
    // before a twin first draws, so they never clear.
    const HDRShaderFactory stillFactories[3] = {&createFinalBasicGlare4PassStillShader,
                                                &createFinalBasicGlare4PassNoMotionBlurStillShader,
                                                &createFinalBasicGlare4PassNoMotionBlurNoDoFStillShader};
    // The order of this array must match the two factory arrays, m_finalDrawn, and the index
    // postProcess chooses: 0 with motion blur, 1 without it, 2 without motion blur and depth of
    // field.
    ShaderAndMaterial* const finals[3] = {&g.m_Final4, &g.m_Final4NoMotionBlur, &g.m_Final4NoMotionBlurNoDoF};
    const HDRShaderFactory premixedFactories[3] = {&createFinalBasicGlare4PassPremixedShader,
                                                   &createFinalBasicGlare4PassNoMotionBlurPremixedShader,
                                                   &createFinalBasicGlare4PassNoMotionBlurNoDoFPremixedShader};
    for (int i = 0; i < 3; ++i) {
        for (auto [twin, factory] : {std::pair{&m_stillFinal[i], stillFactories[i]},
                                     std::pair{&m_premixedFinal[i], premixedFactories[i]}}) {
            twin->init(sm, factory, finals[i]->getMaterial(), toUtf8(finals[i]->name).c_str());
            twin->target = m_output;
            twin->rectangle = v0;
            twin->clear = 0;
        }
        // The twins stay unused until the stage itself has drawn once after this build.
        m_finalDrawn[i] = false;
    }
}

// Drops the stages before the images they draw into or read. Setup, levels and the recorded sizes
// stay, which lets postProcess build again from the stored setup. The list of reported fallbacks
// is emptied too, so a rebuilt chain may log the same fallback again.
void CHDRChain::release()
{
    BasicGlare& g = m_basicglare;
    for (int i = 0; i < 3; ++i) {
        m_premixedFinal[i].release();
        m_stillFinal[i].release();
        m_finalDrawn[i] = false;
    }
    m_filtervSum.release();
    m_starPremixed = false;
    g.m_Final4NoMotionBlurNoDoF.release();
    g.m_Final4NoMotionBlur.release();
    g.m_Final4.release();
    g.m_filterv.clear();
    g.m_filteru.clear();
    g.starImages.clear();
    g.m_Blur5YFilter.release();
    g.m_Blur5XFilter.release();
    g.m_BlurMax5YFilter.release();
    g.m_BlurMax5XFilter.release();
    g.m_scaltoquarter.release();
    m_temporary = nullptr;
    m_blur = nullptr;
    m_glare = nullptr;
    m_quarter = nullptr;
    m_output = nullptr;
    m_CopyBackAdaptedDOF.release();
    m_CalculateAdaptedDOF.release();
    m_minDoF.release();
    m_generateDoF.release();
    m_focus1x1 = nullptr;
    m_focus2x1 = nullptr;
    m_depthSamples = nullptr;
    m_CopyBackAdapted.release();
    m_CalculateAdaptedLuminance.release();
    m_SumLuminanceFinal.release();
    m_SumLuminance_16_4.release();
    m_SumLuminance.release();
    m_lum1x1 = nullptr;
    m_lum2x1 = nullptr;
    m_lum4 = nullptr;
    m_lum16 = nullptr;
    m_log64 = nullptr;
    m_RGBtoLogLuminance.release();
    m_scaled = nullptr;
    m_scaldown.release();
    m_reportedFinalStages.clear();
    m_active = false;
}

// The pointers are borrowed. Those of the star filters refer to heap objects that release() and
// build() destroy, so the list must not be kept across either. The still and premixed twins and
// m_filtervSum are not part of it.
std::vector<const ShaderAndMaterial*> CHDRChain::stages() const
{
    std::vector<const ShaderAndMaterial*> out = {
        &m_scaldown,         &m_RGBtoLogLuminance,   &m_SumLuminance,     &m_SumLuminance_16_4,
        &m_SumLuminanceFinal, &m_CalculateAdaptedLuminance, &m_CopyBackAdapted, &m_generateDoF,
        &m_minDoF,           &m_CalculateAdaptedDOF, &m_CopyBackAdaptedDOF, &m_basicglare.m_scaltoquarter,
        &m_basicglare.m_Blur5XFilter, &m_basicglare.m_Blur5YFilter, &m_basicglare.m_BlurMax5XFilter,
        &m_basicglare.m_BlurMax5YFilter};
    for (const auto& s : m_basicglare.m_filteru)
        out.push_back(s.get());
    for (const auto& s : m_basicglare.m_filterv)
        out.push_back(s.get());
    out.push_back(&m_basicglare.m_Final4);
    out.push_back(&m_basicglare.m_Final4NoMotionBlur);
    out.push_back(&m_basicglare.m_Final4NoMotionBlurNoDoF);
    return out;
}

// Compares the canvas size and the position bitmap with what build() recorded. Without a canvas
// there is nothing to build on, so the answer is false.
bool CHDRChain::needsRebuild() const
{
    if (!m_setup.canvas)
        return false;
    CQelBitmap* position = currentPositionTarget();
    if (m_setup.canvas->getPixelWidth() != m_builtCanvasWidth ||
        m_setup.canvas->getPixelHeight() != m_builtCanvasHeight || position != m_builtPositionTarget)
        return true;
    // The same bitmap object may have been resized in place, which the pointer comparison above
    // cannot see.
    return position && (position->getWidth() != m_builtPositionWidth || position->getHeight() != m_builtPositionHeight);
}

// The return value tells the caller what is left to present: the untouched frame when the chain is
// inactive or no final stage drew, null when the result is already on the canvas, otherwise the
// output image, which the chain owns and reuses for the next frame.
CQelBitmap* CHDRChain::postProcess(CQelBitmap* frame, const SHDRFrameInput& input)
{
    if (!m_active)
        return frame;
    if (needsRebuild()) {
        // build() assigns m_setup from its argument, so it is given a separate copy.
        const SHDRChainSetup setup = m_setup;
        if (!build(setup))
            return frame;
    }
    CQelCanvas* canvas = m_setup.canvas;
    const IRenderSettings& settings = *m_setup.settings;
    const SScalDownInfo& L0 = m_levels[0];
    SHDRFrameValues& v = m_values;
    BasicGlare& g = m_basicglare;

    const double now = input.time;
    v.dt = hdrFrameDt(now, m_lastTime);
    // A bad time is not remembered; the next valid frame measures its step from the last valid
    // one.
    if (std::isfinite(now))
        m_lastTime = now;
    canvas->setDrawMode(0);
    // Paired with end2D near the end of the method. There is no return in between, and a new early
    // exit would have to close the 2D mode itself.
    canvas->begin2D();

    // Camera motion in the ground plane. A non-finite position is ignored.
    const CVector3 p = input.cameraPosition;
    float dx = 0.0f, dy = 0.0f;
    if (std::isfinite(p.x) && std::isfinite(p.y)) {
        dx = p.x - g.cameraX;
        dy = p.y - g.cameraY;
        g.cameraX = p.x;
        g.cameraY = p.y;
    }
    const float h = std::sqrt(dx * dx + dy * dy);
    const float m = 0.1f * h;
    float ux = dx, uy = dy;
    // Below this distance the raw difference is kept instead of a unit vector, which avoids
    // dividing by zero when the camera stands still.
    if (h >= 0.00001f) {
        ux = dx / h;
        uy = dy / h;
    }
    // The direction is scaled by distance and reaches full length at 100 units per frame. At 50
    // units m is 5 and k is 0.5. The division by the texture size turns the vector into texture
    // coordinates; x takes the y part of the movement and y the x part.
    const float k = m > 10.0f ? 1.0f : m / 10.0f;
    v.motionVector = CVector2(k * uy / L0.textureWidth, k * ux / L0.textureHeight);
    // The strength reaches its full value earlier than the vector, from m = 3, that is 30 units
    // per frame. At 15 units and a setting of 2 it is 2 * 0.5 * 0.25 = 0.25.
    v.motionBlurStrength = static_cast<float>(settings.getHDRMotionBlur()) *
                           (m > 10.0f ? 1.0f : std::min(m / 3.0f, 1.0f)) * 0.25f;

    // Effect weights of the frame (reading clears them).
    v.effect1 = settings.getHDRBlur() ? finiteOr(canvas->takeBlur(), 0.0f) : 0.0f;
    v.effect2 = finiteOr(canvas->takeSecondEffect(), 0.0f);
    v.effect3 = finiteOr(canvas->takeThirdEffect(), 0.0f);
    // The base image gets what the effects leave over, never less than 0: weights of 0.25, 0.5 and
    // 0.5 would leave -0.25 and give 0.
    v.baseImageWeight = std::max(1.0f - v.effect1 - v.effect2 - v.effect3, 0.0f);
    const float focusDistance = finiteOr(canvas->getFocusDistance(), 0.0f);
    const float aperture = static_cast<float>(settings.getHDRAperture());

    // Front motion: the view update's motion vector, smoothed over dt.
    const CVector3 e = canvas->getEffectVector();
    const float ev[3] = {finiteOr(e.x, 0.0f), finiteOr(e.y, 0.0f), finiteOr(e.z, 0.0f)};
    // The step is at most 0.25, so a new vector takes at most a quarter of the weight. Starting
    // from 0 with a constant input of 40 and steps of 0.25, the value goes to 10, then 17.5.
    // Non-finite parts were replaced by 0 above, as one NaN would otherwise stay in the sum for
    // good.
    g.motion = CVector3(v.dt * ev[0] + (1.0f - v.dt) * g.motion.x, v.dt * ev[1] + (1.0f - v.dt) * g.motion.y,
                        v.dt * ev[2] + (1.0f - v.dt) * g.motion.z);
    v.frontMotion = g.motion;
    const float motionLength =
        std::sqrt(g.motion.x * g.motion.x + g.motion.y * g.motion.y + g.motion.z * g.motion.z);
    // Lengths up to 8 give no effect. A length of 13 with a setting of 4 gives 4 * 1 * 0.25 = 1.
    v.frontMotionStrength = static_cast<float>(settings.getHDRFrontMotion()) *
                            std::max((motionLength - 8.0f) * 0.2f, 0.0f) * 0.25f;

    // Luminance and its adaptation.
    m_scaldown.getMaterial()->setTexture(postblur::kBaseTexture, frame);
    // From here each stage reads what the previous one wrote, so the order of the runs is the data
    // flow. The incoming frame is bound again every time because the caller may pass another
    // bitmap.
    m_scaldown.run(m_renderer, frameCuts);
    m_RGBtoLogLuminance.run(m_renderer);
    m_SumLuminance.run(m_renderer);
    m_SumLuminance_16_4.run(m_renderer);
    // The clear also wipes the right texel with the adapted luminance. It runs in the first three
    // frames, where that texel has no history worth keeping, and must stop afterwards or the
    // adaptation would lose its memory.
    m_SumLuminanceFinal.clear = m_frameCounter < 3 ? 1 : 0;
    m_SumLuminanceFinal.run(m_renderer);
    v.adaptationFactor = hdrAdaptationFactor(settings.getHDRAdaptionSpeed(), v.dt);
    m_CalculateAdaptedLuminance.getMaterial()->setFloat(postlum::kAdaptTime, v.adaptationFactor);
    m_CalculateAdaptedLuminance.run(m_renderer);
    // Must come last in this group: it stores the new adapted value for the next frame.
    m_CopyBackAdapted.run(m_renderer);

    // Focus.
    v.depthOfFieldStrength = static_cast<float>(settings.getHDRDepthOfField()) * 0.25f;
    v.focusFactor = 0.0f;
    // With the effect off these stages are skipped, and the focus images keep the values of the
    // last frame that used them.
    if (v.depthOfFieldStrength > 0.01f) {
        m_generateDoF.run(m_renderer, frameCuts);
        m_minDoF.run(m_renderer);
        v.focusFactor = hdrFocusFactor(settings.getHDRFocusAdaptionSpeed(), v.dt);
        m_CalculateAdaptedDOF.getMaterial()->setFloat(postdof::kAdaptTime, v.focusFactor);
        m_CalculateAdaptedDOF.run(m_renderer);
        m_CopyBackAdaptedDOF.run(m_renderer);
    }

    // The final stage this frame chooses.
    ShaderAndMaterial* chosen = nullptr;
    // Has to name the same stage as chosen, since it indexes the records and twins of the final
    // stages. The initial 1 belongs to the last branch, which does not set it.
    int chosenIndex = 1;
    // Motion blur decides first, whatever the depth of field strength is.
    if (v.motionBlurStrength >= 0.01f)
        chosen = &g.m_Final4, chosenIndex = 0;
    else if (v.depthOfFieldStrength < 0.01f)
        chosen = &g.m_Final4NoMotionBlurNoDoF, chosenIndex = 2;
    else
        chosen = &g.m_Final4NoMotionBlur;

    // Glare.
    g.m_scaltoquarter.getMaterial()->setTexture(postblur::kBaseTexture, frame);
    // The quarter image feeds both blur pairs below. Each vertical pass reads m_temporary before
    // the next horizontal pass overwrites it.
    g.m_scaltoquarter.run(m_renderer, frameCuts);
    runTaps(g.m_Blur5XFilter, true);
    runTaps(g.m_Blur5YFilter, false);
    runTaps(g.m_BlurMax5XFilter, true);
    runTaps(g.m_BlurMax5YFilter, false);
    // The star image premixed when the chosen stage's still twin draws and
    // the normal branch leaves both glare images out (weights exactly 0).
    const bool premix = frameCuts && m_finalDrawn[chosenIndex] && chosen->canDraw() &&
                        !(v.frontMotionStrength > 0.01f) && v.effect2 == 0.0f && v.effect3 == 0.0f &&
                        m_premixedFinal[chosenIndex].canDraw() && m_filtervSum.canDraw() &&
                        g.m_filteru.size() == 1 && g.m_filterv.size() == 1;
    // The flag tells runFinal which content the star image has. It is raised only after
    // m_filtervSum has been run in place of the plain vertical filter.
    m_starPremixed = false;
    for (size_t i = 0; i < g.m_filteru.size() && i < g.m_filterv.size(); ++i) {
        runTaps(*g.m_filteru[i], true);
        if (premix) {
            // The same factors runFinal writes into the bright-pass values, an eighth per step of
            // the setting: 4 gives 0.5. The star weight comes first, the glare weight second.
            m_filtervSum.getMaterial()->setVec2(postblur::kSumWeights,
                                                static_cast<float>(settings.getHDRStarEffect()) * 0.125f,
                                                static_cast<float>(settings.getHDRGlare()) * 0.125f);
            runTaps(m_filtervSum, false);
            m_starPremixed = true;
        } else {
            runTaps(*g.m_filterv[i], false);
        }
    }

    // Final stage.
    // A final stage whose program cannot be used gives way to the plainest
    // one; without any, the frame is handed on as it came.
    ShaderAndMaterial* fallback = &g.m_Final4NoMotionBlurNoDoF;
    // Stays null when neither the chosen stage nor the plainest one could draw. The plainest stage
    // is not tried twice when it was the chosen one.
    ShaderAndMaterial* drawn = nullptr;
    if (chosen->canDraw() && runFinal(*chosen, frame, input, focusDistance, aperture))
        drawn = chosen;
    else if (chosen != fallback && fallback->canDraw() && runFinal(*fallback, frame, input, focusDistance, aperture))
        drawn = fallback;
    m_starPremixed = false; // the star image is written again every frame
    if (drawn != chosen)
        reportFinalFallback(chosen, drawn);
    // Names the regular stage even when one of its twins drew. The twins share its material, so
    // measureToneFigures reads the right values in both cases.
    v.finalStage = drawn;
    // An attempt that failed after reaching the canvas may have left the flag set; without a drawn
    // stage it must not count.
    v.finalOnCanvas = drawn && v.finalOnCanvas;
    if (std::isfinite(now)) {
        // A negative time means that no reading is planned yet. The first one waits
        // kToneFiguresFirst after the first finite clock value.
        if (m_toneFiguresTime < 0.0)
            m_toneFiguresTime = now + kToneFiguresFirst;
        SHDRToneFigures figures;
        if (now >= m_toneFiguresTime) {
            // The next reading is planned before this one is tried, so a failed read also waits a
            // full interval instead of repeating every frame.
            m_toneFiguresTime = now + kToneFiguresInterval;
            if (measureToneFigures(figures))
                qelLogLine(hdrToneFiguresLine(figures));
        }
    }
    canvas->end2D();
    m_setup.manager->setMaterialState(nullptr, true);
    ++m_frameCounter;
    if (!drawn)
        return frame;
    return v.finalOnCanvas ? nullptr : m_output.get();
}

// Reads both texels of the 2x1 luminance image: the left one is the luminance of this frame, the
// right one the adapted value. The other inputs come from the material of the stage that drew, so
// this has to follow the final draw. On failure it returns false and leaves the figures unchanged.
bool CHDRChain::measureToneFigures(SHDRToneFigures& figures)
{
    CVector4 texels[2];
    const ShaderAndMaterial* stage = m_values.finalStage;
    if (!stage || !stage->getMaterial() || !m_renderer || !m_lum2x1 || !m_renderer->readTexels(m_lum2x1.get(), 2, texels))
        return false;
    const CPostMaterial* fm = stage->getMaterial();
    const CVector4 transform = fm->getValue(postfinal::kFinalColorTransform);
    const CVector4 brightPass = fm->getValue(postfinal::kBrightPass);
    const float adapted = texels[1].x;
    // The adapted luminance is passed twice, as the scene's average and as the brightness of the
    // sample pixel.
    figures = hdrToneFigures(texels[0].x, adapted, adapted, fm->getValue(postfinal::kLuminanceMul).x,
                             fm->getValue(postfinal::kWhite).x, CVector3(transform.x, transform.y, transform.z),
                             fm->getValue(postfinal::kThreshold).x, brightPass.z, brightPass.w);
    return true;
}

// Logs each pair of chosen and drawn stage once until the chain is released; without that check a
// lasting fallback would write a line every frame. A null drawn stage is a valid part of the pair
// and means that nothing could draw.
void CHDRChain::reportFinalFallback(const ShaderAndMaterial* chosen, const ShaderAndMaterial* drawn)
{
    const std::pair<const ShaderAndMaterial*, const ShaderAndMaterial*> key(chosen, drawn);
    if (std::find(m_reportedFinalStages.begin(), m_reportedFinalStages.end(), key) != m_reportedFinalStages.end())
        return;
    m_reportedFinalStages.push_back(key);
    std::string line = "HDR final stage " + toUtf8(chosen->name);
    if (chosen == &m_basicglare.m_Final4)
        line += " (motion blur)";
    line += chosen->canDraw() ? " was not drawn (the stage renderer refused it)" : " has no usable program";
    if (drawn)
        line += "; the stage without motion blur and depth of field draws in its place";
    else
        line += "; the stage without motion blur and depth of field could not draw either: frames are presented "
                "without glare and tone mapping";
    qelLogLine(line);
}

// Runs one blur pass and, where the result allows it, tells the renderer which inner part may read
// the source by nearest texel. At a texel's centre linear filtering returns that texel alone, so
// nearest sampling gives the same value there.
void CHDRChain::runTaps(ShaderAndMaterial& stage, bool horizontal)
{
    // The source and the taps the stage was built with: its properties are
    // the source, the texel step, the 2 * radius + 1 taps and the access
    // rectangle.
    const CPostMaterial* material = stage.getMaterial();
    CQelBitmap* source = material ? material->getTexture(postblur::kBaseTexture) : nullptr;
    // The taps fill the slots from kWeight0 up to the access rectangle, so their number is the
    // difference of the two indices. Integer division turns 5 taps into radius 2 and 9 into radius
    // 4. A property inserted between them would break this.
    const int radius = material ? (material->indexOf("AccessRect") - postblur::kWeight0) / 2 : 0;
    // The taps lie whole texels from the fragment's texel centre (setTaps),
    // clamped to the access rectangle, whose far sides are the view's
    // edges: a tap clamped there reads the edge between the view's last
    // texel and the padding, half of each. A fragment at least radius
    // texels from both sides along the taps clamps none.
    const SStageRect& whole = stage.rectangle;
    const int extent = horizontal ? whole.x1 - whole.x0 : whole.y1 - whole.y0;
    // If the view is no wider than twice the radius there is no inner part: with radius 4 and 8
    // texels the two borders already meet.
    if (!frameCuts || !source || extent <= 2 * radius) {
        stage.run(m_renderer, frameCuts);
        return;
    }
    // Shrinks only along the direction of the taps. A horizontal pass of radius 2 over columns 0
    // to 320 leaves 2 to 318, while the rows stay whole.
    SStageRect inner = whole;
    if (horizontal) {
        inner.x0 += radius;
        inner.x1 -= radius;
    } else {
        inner.y0 += radius;
        inner.y1 -= radius;
    }
    stage.runNearestInside(m_renderer, frameCuts, inner, source);
}

// Writes all values of the frame into the stage's material, which its twins share, and then tries
// the cheapest usable variant first: the premixed twin, the still twin, the stage itself. Returns
// true only when something was drawn and its program still counts as usable afterwards.
bool CHDRChain::runFinal(ShaderAndMaterial& stage, CQelBitmap* frame, const SHDRFrameInput& input, float focusDistance, float aperture)
{
    const IRenderSettings& settings = *m_setup.settings;
    const SScalDownInfo& L0 = m_levels[0];
    SHDRFrameValues& v = m_values;
    CPostMaterial* fm = stage.getMaterial();
    // Read before it is overwritten, because without a usable sky the y part already in the
    // material is kept while x and z are set to 2.
    const CVector4 transform = fm->getValue(postfinal::kFinalColorTransform);
    const CVector4 sky = input.skyHDR;
    // One non-finite component discards the whole sky vector; the transform and the threshold are
    // never mixed from two sources.
    const bool skyUsable =
        input.hasSky && std::isfinite(sky.x) && std::isfinite(sky.y) && std::isfinite(sky.z) && std::isfinite(sky.w);
    if (skyUsable) {
        fm->setVec3(postfinal::kFinalColorTransform, sky.x, sky.y, sky.z);
        fm->setFloat(postfinal::kThreshold, sky.w);
    } else {
        fm->setVec3(postfinal::kFinalColorTransform, 2.0f, transform.y, 2.0f);
        fm->setFloat(postfinal::kThreshold, 0.5f);
    }
    fm->setFloat(postfinal::kWhite, 4.0f);
    fm->setTexture(postfinal::kBaseTexture, frame);
    fm->setVec2(postfinal::kBlurImageSpeedVector, v.motionVector.x, v.motionVector.y);
    fm->setVec4(postfinal::kNormalImage, v.effect1, v.motionBlurStrength, v.effect2, v.effect3);
    const float sx = L0.viewWidth / L0.textureWidth, sy = L0.viewHeight / L0.textureHeight;
    fm->setVec4(postfinal::kFrontMotionCenterRadius, 0.5f * sx, 0.5f * sy, 0.5f * sx, 0.5f * sy);
    const float glare = static_cast<float>(settings.getHDRGlare()) * 0.125f;
    const float star = static_cast<float>(settings.getHDRStarEffect()) * 0.125f;
    fm->setVec4(postfinal::kNormalBase, v.baseImageWeight, v.frontMotionStrength, 0.0f, 0.0f);
    fm->setVec4(postfinal::kBrightPass, 0.0f, 0.0f, glare, star);
    fm->setVec4(postfinal::kDepthOfField, v.depthOfFieldStrength, focusDistance, aperture, 8.0f);
    v.luminanceMultiplier = hdrLuminanceMultiplier(settings.getHDRLuminance());
    fm->setFloat(postfinal::kLuminanceMul, v.luminanceMultiplier);
    // Every variant reads the position, and all but the one with motion blur
    // the frame, at the centre of the fragment's texel only.
    const bool motionBlur = &stage == &m_basicglare.m_Final4;
    // The object lives until the end of the method, so it covers every draw attempt below. The
    // motion blur stage gets null in place of the frame, since it also reads the frame away from
    // the texel centre.
    CNearestSampling nearest(frameCuts ? std::initializer_list<CQelBitmap*>{currentPositionTarget(),
                                                                            motionBlur ? nullptr : frame}
                                       : std::initializer_list<CQelBitmap*>{});
    // The twin without the front-motion term once the stage itself drew
    // (so a stage that cannot draw still gives way as it would).
    const ShaderAndMaterial* const finals[3] = {&m_basicglare.m_Final4, &m_basicglare.m_Final4NoMotionBlur,
                                                &m_basicglare.m_Final4NoMotionBlurNoDoF};
    // The stage is recognised by its address. std::find returns the end for an unknown one, which
    // gives index 3 and is caught before the arrays are used.
    const int index = static_cast<int>(std::find(finals, finals + 3, &stage) - finals);
    if (!QEL_ASSERT(index < 3, u"not a final stage"))
        return false;
    if (frameCuts && m_finalDrawn[index] && !(v.frontMotionStrength > 0.01f)) {
        ShaderAndMaterial& premixed = m_premixedFinal[index];
        if (m_starPremixed && premixed.canDraw() && drawFinal(premixed, stage.hasCleared()) && premixed.canDraw())
            return true;
        // The premixed twin was not used or failed, and the variants below expect the plain star
        // image.
        restorePlainStar();
        ShaderAndMaterial& still = m_stillFinal[index];
        // A twin never clears: the output outside the view holds the clear of
        // the stage's first run into it.
        if (still.canDraw() && drawFinal(still, stage.hasCleared()) && still.canDraw())
            return true;
    }
    // Needed here too because the block above may have been skipped. It does nothing when the star
    // image is already plain.
    restorePlainStar();
    const bool drawn = drawFinal(stage, true) && stage.canDraw();
    // This success is what allows the twins from the next frame on. A twin's own draw does not set
    // it.
    if (drawn)
        m_finalDrawn[index] = true;
    return drawn;
}

// Runs only the vertical star passes again. That is enough because m_temporary still holds the
// horizontal result: after it, only the star image was written.
void CHDRChain::restorePlainStar()
{
    if (!m_starPremixed)
        return;
    // Lowered first, so a second call in the same frame returns at once.
    m_starPremixed = false;
    BasicGlare& g = m_basicglare;
    for (size_t i = 0; i < g.m_filterv.size(); ++i)
        runTaps(*g.m_filterv[i], false);
}

// Tries the canvas first when finalOntoCanvas is set, and falls back to the output image if the
// canvas draw is refused. Callers pass false for a twin as long as its stage has not cleared the
// output, for example when that stage has so far drawn only onto the canvas; the twin then reports
// failure instead of drawing into an uncleared image.
bool CHDRChain::drawFinal(ShaderAndMaterial& stage, bool mayDrawIntoOutput)
{
    // Assigned on every attempt, so the flag describes the latest one and not an earlier variant
    // that failed.
    m_values.finalOnCanvas = finalOntoCanvas && stage.runOntoCanvas(m_renderer);
    if (m_values.finalOnCanvas)
        return true;
    if (!mayDrawIntoOutput)
        return false;
    return stage.run(m_renderer, frameCuts);
}
