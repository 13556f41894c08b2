// CHDRChain: the post-processing of the deferred render mode with HDR on.
// The frame is drawn into a 16-bit float colour target; the chain turns it
// into the displayed 8-bit image with a fixed list of image-space stages:
//
//   luminance   m_scaldown (64 x 64), m_RGBtoLogLuminance, m_SumLuminance
//               (16 x 16), m_SumLuminance_16_4 (4 x 4), m_SumLuminanceFinal
//               (texel 0 of a 2 x 1 image), m_CalculateAdaptedLuminance
//               (1 x 1), m_CopyBackAdapted (back into texel 1 of the 2 x 1
//               image, so the adapted value carries over to the next frame);
//   focus       m_generateDoF (4 x 4 samples of the middle of the position
//               target), m_minDoF, m_CalculateAdaptedDOF,
//               m_CopyBackAdaptedDOF (the same feedback as the luminance);
//   glare       m_basicglare.m_scaltoquarter (quarter size), Blur5 X/Y into
//               the blur image, BlurMax5 X/Y into the glare image, filteru /
//               filterv into the star image;
//   final       one of m_basicglare.m_Final4 (motion blur),
//               m_Final4NoMotionBlur and the variant without motion blur and
//               depth of field (which shares that name): tone mapping,
//               glare, depth of field, colour transform, into the output
//               (or straight onto the canvas, see finalOntoCanvas).
//
// Each stage draws one rectangle with one material of the post-processing
// programs (shader/post) into one bitmap, through an IHDRStageRenderer (the
// scene manager's renderToBitmap in a game; tests install their own).
//
// Sizes: level 0 of the size pyramid is the position target's (padded)
// texture size with the canvas's pixel size as view size; every further
// level halves all four values, rounding halves away from zero. V0 and V2
// are the view rectangles of levels 0 and 2 at the top of their targets,
// rows counted from the top as the canvas's viewport counts them: the rows
// at the bottom of the bitmaps, where a frame's view lies. The chain is built by build() and re-built by postProcess() when
// the canvas's pixel size or the position target changed since (a window
// that grew would otherwise be cropped to the old sizes).
//
// Nothing is built without OpenGL 2 or with "Render_HDR_Active" off; then
// postProcess answers its input. Everything runs on the GL thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CQelBitmap;
class CQelCanvas;
class CPostMaterial;
class CDeferredGlobalData;
class IRenderSettings;

namespace scenemanager {
class SceneManager;
class Shader;
class PixelMaterial;
} // namespace scenemanager

// One level of the size pyramid: texture and view size as floats, then the
// same four as integers.
struct SScalDownInfo {
    float textureWidth = 0.0f;
    float textureHeight = 0.0f;
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    int32_t iTextureWidth = 0;
    int32_t iTextureHeight = 0;
    int32_t iViewWidth = 0;
    int32_t iViewHeight = 0;
};

// The ten levels from level 0 (texture size, view size); the vector is
// reused when it already has ten elements.
void computeScalDownLevels(std::vector<SScalDownInfo>& levels, int textureWidth, int textureHeight, int viewWidth,
                           int viewHeight);

// A stage rectangle in target pixels: x0 <= x < x1, y0 <= y < y1, y up.
struct SStageRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 64;
    int y1 = 64;
    bool operator==(const SStageRect&) const = default;
};

// The view rectangle of a level: (0, texture height - view height, view
// width, texture height); an empty view (0 x 0) gives the whole target.
SStageRect levelViewRect(const SScalDownInfo& level, int targetWidth, int targetHeight);

// Draws one stage: binds a frame buffer of the target's size with the
// target (face of a cube map) as colour 0 and no depth, sets the viewport
// and a 2D projection of the target size, clears to (0, 0, 0, 1) when flags
// bit 0 is set, draws the rectangle with the material and logs the target
// under the name. False when nothing was drawn.
class IHDRStageRenderer {
public:
    virtual ~IHDRStageRenderer() = default;
    virtual bool renderToBitmap(scenemanager::SceneManager* manager, scenemanager::PixelMaterial* material,
                                CQelBitmap* target, int face, const SStageRect& rectangle, int flags,
                                const CQelString& name) = 0;
    // The same stage, drawn and logged once, with the source bitmap read
    // through the nearest texel inside the part `nearest` of the rectangle
    // (where the stage reads it at texel centres only) and through its own
    // filter in the rest. A renderer without the split draws the stage as
    // renderToBitmap does, which gives the same pixels.
    virtual bool renderToBitmapNearestInside(scenemanager::SceneManager* manager,
                                             scenemanager::PixelMaterial* material, CQelBitmap* target, int face,
                                             const SStageRect& rectangle, int flags, const CQelString& name,
                                             const SStageRect& nearest, CQelBitmap* source)
    {
        (void)nearest;
        (void)source;
        return renderToBitmap(manager, material, target, face, rectangle, flags, name);
    }
    // The stage drawn onto the canvas's own frame buffer instead of a
    // target of width x height, where presenting that target would put it
    // (its bottom row on the canvas's bottom row, columns from the left),
    // without a clear; logged as renderToBitmap logs. False when the
    // renderer cannot (the default): the chain then draws into the target.
    virtual bool renderToCanvas(scenemanager::SceneManager* manager, scenemanager::PixelMaterial* material,
                                int width, int height, const SStageRect& rectangle, const CQelString& name)
    {
        (void)manager;
        (void)material;
        (void)width;
        (void)height;
        (void)rectangle;
        (void)name;
        return false;
    }
    // The first `count` texels of the bottom row of a target (RGBA floats),
    // read back from the GPU. False when the renderer cannot read targets
    // or the target's texture is narrower than `count`.
    virtual bool readTexels(CQelBitmap* target, int count, CVector4* out)
    {
        (void)target;
        (void)count;
        (void)out;
        return false;
    }
};

// The renderer the chain uses when its set-up names none; the scene-manager
// library installs the one of its frame painting. Null uninstalls.
void installHDRStageRenderer(IHDRStageRenderer* renderer);
IHDRStageRenderer* installedHDRStageRenderer();

using HDRShaderFactory = scenemanager::Shader* (*)(scenemanager::SceneManager*);

// One stage: scene-manager shader, target, face, rectangle, clear flag,
// name, and the pixel material made of shader and post material.
class ShaderAndMaterial {
public:
    ShaderAndMaterial() = default;
    ~ShaderAndMaterial();
    ShaderAndMaterial(const ShaderAndMaterial&) = delete;
    ShaderAndMaterial& operator=(const ShaderAndMaterial&) = delete;

    // The shader is the shared stage's when one is given, else a new one of
    // the factory; the material is the given one or a new one of the
    // shader's material table.
    void init(scenemanager::SceneManager* manager, HDRShaderFactory factory, CPostMaterial* material,
              const char* name, ShaderAndMaterial* shared = nullptr);
    // Draws the stage through the renderer; false when it was skipped. With
    // clearOnce the target is cleared at the stage's first run only (see
    // clearOnce).
    bool run(IHDRStageRenderer* renderer, bool clearOnce = false);
    // The same run with the source read through its nearest texel inside
    // the part `nearest` of the rectangle (IHDRStageRenderer::
    // renderToBitmapNearestInside).
    bool runNearestInside(IHDRStageRenderer* renderer, bool clearOnce, const SStageRect& nearest,
                          CQelBitmap* source);
    // The run onto the canvas in place of the target
    // (IHDRStageRenderer::renderToCanvas); false when it was skipped.
    bool runOntoCanvas(IHDRStageRenderer* renderer);
    // Whether the stage has cleared its target since it was built.
    bool hasCleared() const { return m_cleared; }
    // False once the stage's program was tried and cannot be used (or when
    // the stage has no shader); a stage not yet run counts as usable.
    bool canDraw() const;
    // Releases material, scene material, name, target and shader, in that order.
    void release();

    scenemanager::Shader* getShader() const;
    CPostMaterial* getMaterial() const;
    scenemanager::PixelMaterial* getSceneMaterial() const;

    qel_refptr<CQelBitmap> target;
    int face = 0;
    SStageRect rectangle;
    int clear = 0;
    CQelString name;

private:
    qel_refptr<scenemanager::Shader> m_shader;
    scenemanager::SceneManager* m_manager = nullptr;
    qel_refptr<scenemanager::PixelMaterial> m_sceneMaterial;
    qel_refptr<CPostMaterial> m_material;
    bool m_cleared = false;
};

// What the render mode hands to build().
struct SHDRChainSetup {
    CQelCanvas* canvas = nullptr;
    scenemanager::SceneManager* manager = nullptr;
    const IRenderSettings* settings = nullptr;
    // Null: the installed renderer.
    IHDRStageRenderer* renderer = nullptr;
    // The deferred global data: its hdrActive flag is set or cleared and its
    // positionTarget is the position target. Null: positionTarget below.
    CDeferredGlobalData* globals = nullptr;
    CQelBitmap* positionTarget = nullptr;
};

// What the render mode knows of the frame.
struct SHDRFrameInput {
    // Scene time in seconds.
    double time = 0.0;
    // The position of the world's own camera.
    CVector3 cameraPosition{0.0f, 0.0f, 0.0f};
    // The sky's four HDR parameters when the world has a sky.
    bool hasSky = false;
    CVector4 skyHDR{1.0f, 0.0f, 1.0f, 0.5f};
};

// The values postProcess computed for the last frame (what went into the
// materials), for the render mode's statistics and for tests.
struct SHDRFrameValues {
    float dt = 0.0f;
    CVector2 motionVector{0.0f, 0.0f};
    float motionBlurStrength = 0.0f;
    float effect1 = 0.0f;
    float effect2 = 0.0f;
    float effect3 = 0.0f;
    float baseImageWeight = 1.0f;
    CVector3 frontMotion{0.0f, 0.0f, 0.0f};
    float frontMotionStrength = 0.0f;
    float adaptationFactor = 0.0f;
    float depthOfFieldStrength = 0.0f;
    float focusFactor = 0.0f;
    float luminanceMultiplier = 1.0f;
    // The final stage that drew the output; null when no final stage could
    // draw and the frame was handed on as it came.
    const ShaderAndMaterial* finalStage = nullptr;
    // Whether that stage drew onto the canvas (see finalOntoCanvas).
    bool finalOnCanvas = false;
};

// The brightness the chain gives a grey pixel whose luminance is the
// adapted average: the measured and adapted luminances read back from the
// 2 x 1 buffer, the values the final stage received, and what its vertex
// and fragment stages compute from them for that pixel.
struct SHDRToneFigures {
    float frameLuminance = 0.0f;   // texel 0: exp of the frame's mean log luminance
    float adaptedLuminance = 0.0f; // texel 1: the adapted luminance
    float luminanceMultiplier = 1.0f;
    float lumavg = 0.0f;     // adapted luminance times the multiplier
    float middleGrey = 0.0f; // 1.03 - 2 / (2 + log10(lumavg + 1))
    float white = 4.0f;
    CVector3 colourTransform{1.0f, 0.0f, 1.0f}; // gain, offset, saturation
    float threshold = 2.5f;
    float glareWeight = 0.0f; // the bright-pass weights of the two glare images
    float starWeight = 0.0f;
    float scaled = 0.0f;      // the pixel's luminance times middle grey / (lumavg + 0.001)
    float toneMapped = 0.0f;  // scaled (1 + scaled / white) / (0.5 + scaled)
    float brightPass = 0.0f;  // the bright-pass branch, glare images as bright as the pixel
    float shown = 0.0f;       // after the colour transform, 0..1
};
// The final stage's formulas for a grey pixel of luminance `pixel` (in the
// frame's units) under the given values.
SHDRToneFigures hdrToneFigures(float frameLuminance, float adaptedLuminance, float pixel, float luminanceMultiplier,
                               float white, const CVector3& colourTransform, float threshold, float glareWeight,
                               float starWeight);
// "HDR luminance: frame ..., adapted ..." with every figure of the struct.
std::string hdrToneFiguresLine(const SHDRToneFigures& figures);

// The per-frame factors of the chain, finite for any input (a non-finite dt
// counts as the first frame's 0.25; a negative one as 0).
float hdrFrameDt(double now, double lastTime);
// "Render_HDR_AdaptionSpeed": 1 dt, 2 dt/2, 4 dt/6, 5 dt/10, 6 dt/14, else dt/4; at most 1.
float hdrAdaptationFactor(int32_t speed, float dt);
// "Render_HDR_FocusAdaptionSpeed": 1 dt/2, 2 dt, 4 3dt, 5 8dt, 6 12dt, else 2dt; at most 1.
float hdrFocusFactor(int32_t speed, float dt);
// 1 / 2^(luminance - 3).
float hdrLuminanceMultiplier(int32_t luminance);

class CHDRChain {
public:
    CHDRChain();
    ~CHDRChain();
    CHDRChain(const CHDRChain&) = delete;
    CHDRChain& operator=(const CHDRChain&) = delete;

    // Computes the levels and, with OpenGL 2 and "Render_HDR_Active" on,
    // builds every stage and bitmap. Answers whether the chain is active.
    // A second call releases what the first built.
    bool build(const SHDRChainSetup& setup);
    // The set-up of the last build (to build again with another renderer).
    const SHDRChainSetup& getSetup() const { return m_setup; }
    bool isActive() const { return m_active; }
    // Releases the stages and bitmaps in reverse order of building.
    void release();

    // The image to present: the input itself when the chain is not active,
    // otherwise the output bitmap (level 0 texture size, 8-bit RGB) with
    // the frame's view in its V0 rectangle. Re-builds first when the canvas
    // or the position target changed size. When the chosen final stage
    // cannot draw (its program is unusable or the renderer refuses it), the
    // final stage without motion blur and depth of field draws in its
    // place; when that one cannot either, the input is answered (presented
    // without glare and tone mapping, never a cleared output). Each such
    // fallback is logged once. Null when the final stage drew onto the
    // canvas (finalOntoCanvas): the frame is presented already.
    CQelBitmap* postProcess(CQelBitmap* frame, const SHDRFrameInput& input);

    // Cuts of work whose result nobody sees (on by default; off, the chain
    // does all of it, for comparing both; the pixels are the same):
    // - Every stage that clears its target draws the whole of its rectangle
    //   without blending, and nothing draws into its target outside the
    //   rectangles of such stages: after the first clear the texels outside
    //   hold the clear for good and those inside are drawn over. Such a
    //   stage clears at its first run only (the luminance buffer, cleared
    //   during the first frames, keeps its clears).
    // - The final stage reads the position target, and (without motion
    //   blur) the frame, at texel centres only: nearest sampling.
    // - The glare's tap stages read their source at texel centres wherever
    //   no tap is clamped to the view's side: nearest sampling there (the
    //   clamped taps fall on a texel edge, where linear sampling halves the
    //   view's last texel with the padding, so the strips along the sides
    //   keep it).
    // - Once a final stage has drawn, a frame whose front-motion strength is
    //   0.01 or less draws it with its program's twin without the radial
    //   term (same material and target; the stage's name, clear and
    //   fallbacks stay those of the stage).
    bool frameCuts = true;
    // The final stage draws onto the canvas where presenting the output
    // would put it, in place of the output (off by default; the caller sets
    // it where presenting the output draws it texel for pixel with the
    // output's bottom-left texel on the canvas's bottom-left pixel and
    // nothing else on the way: the stage's pixels are then the ones the
    // present would give). The output keeps what it held. A renderer that
    // cannot draw onto the canvas draws into the output as before.
    bool finalOntoCanvas = false;

    const std::vector<SScalDownInfo>& getLevels() const { return m_levels; }
    SStageRect getV0() const;
    SStageRect getV2() const;
    const SHDRFrameValues& getFrameValues() const { return m_values; }
    int getFrameCounter() const { return m_frameCounter; }
    // Every stage in building order (the final stages last), without the
    // final stages' twins that leave out the front-motion term.
    std::vector<const ShaderAndMaterial*> stages() const;
    CQelBitmap* getOutput() const { return m_output.get(); }
    // The 2 x 1 luminance (texel 0 the frame's, texel 1 the adapted) and
    // focus buffers.
    CQelBitmap* getLuminance2x1() const { return m_lum2x1.get(); }
    CQelBitmap* getAdaptedLuminance() const { return m_lum1x1.get(); }
    CQelBitmap* getFocus2x1() const { return m_focus2x1.get(); }
    // The last frame's luminances read back and the tone mapping of a pixel
    // of the adapted luminance; false when the renderer cannot read them
    // back or no final stage drew.
    bool measureToneFigures(SHDRToneFigures& figures);
    // The chain logs hdrToneFiguresLine once ten seconds of scene time after
    // its first frame (the start view, adapted) and then once a minute.
    static constexpr double kToneFiguresFirst = 10.0;
    static constexpr double kToneFiguresInterval = 60.0;

    // --- the stages, in building order
    ShaderAndMaterial m_scaldown;
    ShaderAndMaterial m_RGBtoLogLuminance;
    ShaderAndMaterial m_SumLuminance;
    ShaderAndMaterial m_SumLuminance_16_4;
    ShaderAndMaterial m_SumLuminanceFinal;
    ShaderAndMaterial m_CalculateAdaptedLuminance;
    ShaderAndMaterial m_CopyBackAdapted;
    ShaderAndMaterial m_generateDoF;
    ShaderAndMaterial m_minDoF;
    ShaderAndMaterial m_CalculateAdaptedDOF;
    ShaderAndMaterial m_CopyBackAdaptedDOF;

    struct BasicGlare {
        float cameraX = 0.0f;
        float cameraY = 0.0f;
        CVector3 motion{0.0f, 0.0f, 0.0f};
        ShaderAndMaterial m_scaltoquarter;
        ShaderAndMaterial m_BlurMax5XFilter;
        ShaderAndMaterial m_BlurMax5YFilter;
        ShaderAndMaterial m_Blur5XFilter;
        ShaderAndMaterial m_Blur5YFilter;
        std::vector<std::unique_ptr<ShaderAndMaterial>> m_filteru;
        std::vector<std::unique_ptr<ShaderAndMaterial>> m_filterv;
        std::vector<qel_refptr<CQelBitmap>> starImages;
        ShaderAndMaterial m_Final4;
        ShaderAndMaterial m_Final4NoMotionBlur;
        ShaderAndMaterial m_Final4NoMotionBlurNoDoF;
    } m_basicglare;

private:
    qel_refptr<CQelBitmap> makeBitmap(int width, int height, int32_t format);
    void buildStages();
    bool needsRebuild() const;
    CQelBitmap* currentPositionTarget() const;
    // Runs one tap stage of the glare: with the cuts, the fragments whose
    // taps all lie inside the view (radius texels from the view's sides
    // along the taps) read the source with the nearest texel, the strips
    // along the sides as before.
    void runTaps(ShaderAndMaterial& stage, bool horizontal);
    // The final stage's values and its run; false when it could not draw.
    bool runFinal(ShaderAndMaterial& stage, CQelBitmap* frame, const SHDRFrameInput& input, float focusDistance, float aperture);
    // One final stage's run (the stage itself or its twin for a still
    // frame): onto the canvas when asked and the renderer can, else into the
    // output when `mayDrawIntoOutput` (a twin only once the stage cleared it).
    // Records in the frame values whether it drew onto the canvas.
    bool drawFinal(ShaderAndMaterial& stage, bool mayDrawIntoOutput);
    // Logs once per chosen and drawn stage that the chosen one could not draw.
    void reportFinalFallback(const ShaderAndMaterial* chosen, const ShaderAndMaterial* drawn);

    // The twins of the three final stages without the front-motion term
    // (see frameCuts), in the order m_Final4, m_Final4NoMotionBlur,
    // m_Final4NoMotionBlurNoDoF, and whether each stage has drawn since the
    // chain was built.
    ShaderAndMaterial m_stillFinal[3];
    bool m_finalDrawn[3] = {};
    // With the cuts, while the normal branch has no glare terms (the
    // canvas's second and third effect weights are 0) and a still twin will
    // draw: the star filter's twin writes glare and star already weighted
    // and added into the star image, and the premixed twins of the final
    // stages read that one image in place of two. A frame whose final stage
    // then draws otherwise runs the plain star filter first.
    ShaderAndMaterial m_filtervSum;
    ShaderAndMaterial m_premixedFinal[3];
    bool m_starPremixed = false;
    void restorePlainStar();

    SHDRChainSetup m_setup;
    IHDRStageRenderer* m_renderer = nullptr;
    bool m_active = false;
    std::vector<SScalDownInfo> m_levels;
    int m_builtCanvasWidth = 0;
    int m_builtCanvasHeight = 0;
    CQelBitmap* m_builtPositionTarget = nullptr;
    int m_builtPositionWidth = 0;
    int m_builtPositionHeight = 0;

    qel_refptr<CQelBitmap> m_scaled;
    qel_refptr<CQelBitmap> m_log64;
    qel_refptr<CQelBitmap> m_lum16;
    qel_refptr<CQelBitmap> m_lum4;
    qel_refptr<CQelBitmap> m_lum2x1;
    qel_refptr<CQelBitmap> m_lum1x1;
    qel_refptr<CQelBitmap> m_depthSamples;
    qel_refptr<CQelBitmap> m_focus2x1;
    qel_refptr<CQelBitmap> m_focus1x1;
    qel_refptr<CQelBitmap> m_output;
    qel_refptr<CQelBitmap> m_quarter;
    qel_refptr<CQelBitmap> m_glare;
    qel_refptr<CQelBitmap> m_blur;
    qel_refptr<CQelBitmap> m_temporary;
    double m_lastTime = 0.0;
    int m_frameCounter = 0;
    // Scene time of the next logged tone figures; negative before the
    // first frame.
    double m_toneFiguresTime = -1.0;
    // Final-stage fallbacks already logged (chosen, drawn or null).
    std::vector<std::pair<const ShaderAndMaterial*, const ShaderAndMaterial*>> m_reportedFinalStages;
    SHDRFrameValues m_values;
};
