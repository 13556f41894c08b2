// The software canvas: draws on the CPU into a pixel surface it does not own
// (the screen surface, or the pixels of a bitmap lent a canvas from the
// calling thread's pool). It keeps the render state record, a depth buffer of
// its own, the per-row arrays of the polygon fill, the drawers that the
// surface and clip rectangle are handed to, and the access count under its
// lock. Its 2D drawing (BinCanvasDraw.cpp, PolygonFill.cpp) copies, scales
// and fills on the CPU in runs of 64 pixels through the DrawInfo effects and
// the blending modes (Blending.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "canvas/Canvas.h"
#include "bitmap/QelBitmap.h"
#include "canvas/PenBrush.h"
#include "software/BinDrawer.h"
#include "software/CanvasState.h"
#include "software/ObjectPool.h"
#include "software/ShaderProgram.h"
#include "software/SoftwareRenderer.h"
#include "system/Lock.h"

// Presents the frames of a software canvas; the base does nothing.
class CBinPaintControl : public ReferenceQelOB {
public:
    virtual void beginPaint() {}
    virtual void endPaint() {}
};

class CBinCanvas : public CQelCanvas {
public:
    // One side of a polygon in the fill's edge table: end points after the
    // fill's offset, the rows it crosses (firstRow up to but excluding
    // endRow), its x at the current row and the change of x per row.
    struct Edge {
        float ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
        bool valid = false;
        int32_t firstRow = 0;
        int32_t endRow = 0;
        double x = 0.0;
        double slope = 0.0;
        Edge* next = nullptr;

        // The side from p to q, both moved by offset.
        void setup(const CVector2& p, const CVector2& q, const CVector2& offset);
        void step() { x += slope; }
    };
    static constexpr int kEdgePoolSize = 32;

    static constexpr int kVertexOutputCapacity = 4096;
    static constexpr int kTextureUnits = 4;
    // Largest surface the canvas accepts (pixels a side); a larger one is
    // treated as empty.
    static constexpr int kMaxSurfaceSide = 32768;

    // The paint control is not owned (may be null).
    explicit CBinCanvas(CBinPaintControl* paintControl);
    ~CBinCanvas() override;

    // Points the canvas at pixel memory (not owned) of width x height pixels,
    // pitch bytes a row, in the pixel format (bitsPerPixel must match it, and
    // the rows must fit the pitch, else the surface has no pixels). Viewport
    // and scissor cover the surface afterwards and scissoring is off; a depth
    // buffer is replaced (cleared) only when the size changed.
    void setSurface(void* pixels, int width, int height, int pitch, int bitsPerPixel, int format);
    // The same from a lock record; without keepDepthBuffer the depth buffer
    // is released first.
    void setSurfaceFromLock(const CBitmapLock& lock, bool keepDepthBuffer);
    // A cleared depth buffer of the surface size when there is none.
    void allocateDepthBuffer();
    float* getDepthBuffer() { return m_depthBuffer.empty() ? nullptr : m_depthBuffer.data(); }
    // Keeps the owner of the pixel memory alive while the canvas uses it.
    void setSurfaceOwner(ReferenceQelOB* owner) { m_surfaceOwner = owner; }
    ReferenceQelOB* getSurfaceOwner() { return m_surfaceOwner.get(); }

    const SCanvasState& getState() const { return m_state; }
    // x, y, width, height
    const int32_t* getClipRect() const { return m_clipRect; }
    bool isProgramDirty() const { return m_programDirty; }
    void setProgramDirty(bool dirty) { m_programDirty = dirty; }
    void setFilterAlpha(bool on)
    {
        if (on != m_filterAlpha) {
            m_filterAlpha = on;
            m_programDirty = true;
        }
    }
    bool getFilterAlpha() const { return m_filterAlpha; }
    CBaseBinDrawer& getPixelDrawer() { return m_pixelDrawer; }
    CBaseBinDrawer& getVertexDrawer() { return m_vertexDrawer; }
    int getRowArraysHeight() const { return m_rowArraysHeight; }
    const std::vector<int>& getRowMarks() const { return m_rowMarks; }
    CCriticalSection& getLock() { return m_lock; }
    // Everything a borrower may have changed back to the state of a new
    // canvas: empty surface, no depth buffer, no target, no bound bitmaps,
    // default state and drawer DrawInfo.
    void resetForReuse();

    void beginPaint() override;
    void endPaint() override;
    int getWidth() override { return m_surfaceWidth; }
    int getHeight() override { return m_surfaceHeight; }
    void setTarget(ReferenceQelOB* target) override;
    void beginAccess() override;
    void endAccess() override;
    void lockSurface(CSurfaceDescription& surface) override;
    void unlockSurface(CSurfaceDescription& surface) override;

    // --- render state
    void setModelViewMatrix(const CMatrix& m) override;
    void setProjectionMatrix(const CMatrix& m) override;
    void setTextureMatrix(int stage, const CMatrix& m) override;
    void setDrawMode(int mode) override;
    void setClearColor(const CVector4& colour) override;
    int getDepthMode() override { return m_state.depthMode; }
    // Stores the code; the pixel drawer gets the comparison on 1/w that
    // means the same as the code's comparison on z (drawerDepthMode).
    void setDepthMode(int mode) override;
    static int drawerDepthMode(int mode);
    void setBlendMode(int mode) override;
    void setAlphaTestMode(int mode) override;
    void setAlphaReference(float value) override;
    // On selects the linear fog (mode 0), off the state's "no fog" value 16.
    void setFog(bool on) override { setFogMode(on ? 0 : 16); }
    void setFogMode(int mode);
    void setFogColor(const CVector3& colour) override;
    void setFogRange(float start, float end) override;
    void setFogDensity(float density) override;
    void setLighting(bool on) override;
    void setColorMaterial(bool on) override;
    using CQelCanvas::setLightEnabled;
    void setLightEnabled(int light, bool on) override;
    void setLightPosition(int light, const CVector4& position) override;
    void setLightDirection(int light, const CVector3& direction) override;
    void setLightSpot(int light, float cutoff, float exponent) override;
    void setLightAttenuation(int light, float range, float constant, float linear, float quadratic) override;
    void setLightAmbient(int light, const CVector4& colour) override;
    void setMaterialAmbient(const CVector4& colour) override;
    void setLightDiffuse(int light, const CVector4& colour) override;
    void setMaterialDiffuse(const CVector4& colour) override;
    void setLightSpecular(int light, const CVector4& colour) override;
    void setMaterialSpecular(const CVector4& colour, float shininess) override;
    void setMaterialEmission(const CVector4& colour) override;
    void updateLights() override {}
    void setAmbientLight(const CVector4& colour) override;
    void setTexGen(int stage, int mode) override { setTexGen(stage, 0, mode, nullptr); }
    // One coordinate (0..3 for s, t, r, q) of a stage; a null plane keeps it.
    void setTexGen(int stage, int coordinate, int mode, const float* plane);
    void switchDrawMode(int) override {}
    void setTextureEnvMode(int stage, int mode) override;
    void setTextureEnvColor(int stage, const CVector4& colour) override;
    void setTextureScale(int stage, float colourScale, float alphaScale) override;
    void setCombineMode(int stage, int colourMode, int alphaMode) override;
    void setCombineColor(int stage, int a0) override;
    void setCombineColor(int stage, int a0, int a1) override;
    void setCombineColor(int stage, int a0, int a1, int a2) override;
    void setCombineAlpha(int stage, int a0) override;
    void setCombineAlpha(int stage, int a0, int a1) override;
    void setCombineAlpha(int stage, int a0, int a1, int a2) override;
    void setClipPlane(int index, const CVector4* plane) override;
    void setCullMode(int mode) override;
    CIntRect getViewport() override;
    void setViewport(int x, int y, int w, int h) override;
    // Turns scissoring on with the rectangle.
    void setScissor(int x, int y, int w, int h) override { setScissor(true, x, y, w, h); }
    void setScissor(bool enabled, int x, int y, int w, int h);
    void setPolygonOffset(float factor, float units) override { setPolygonOffset(true, factor, units); }
    void setPolygonOffset(bool enabled, float factor, float units) override;
    int getTextureUnitCount() override { return kTextureUnits; }
    bool supportsTextureCombine() override { return true; }
    bool isTextureResident(CQelBitmap*) override { return false; }
    void flushTextures() override {}

    // --- pixel access
    // One pixel from a packed colour (red in the low byte); coordinates are
    // truncated toward zero, pixels outside the surface are not written.
    void setPixel(float x, float y, uint32_t packed);
    // One pixel as a packed colour; outside the surface *out is untouched.
    void getPixel(float x, float y, uint32_t* out);
    void setPixel(int x, int y, const CVector4& colour) override;
    CVector4 getPixel(int x, int y) override;
    // Zero bytes inside the clip rectangle (the clear colour is not used).
    void clearColor() override;
    // Depth 0 inside the clip rectangle, when there is a depth buffer.
    void clearDepth() override;
    // Spans of RGBA floats; each returns count.
    int writePixels(const CVector4* colours, int row, int column, int count, int mode);
    int readPixels(CVector4* out, int row, int column, int count);
    // Into a plain buffer of four floats a pixel.
    int readPixelsRaw(float* out, int row, int column, int count);
    // The window stack cut by the clip rectangle.
    void getSpanWindow(CIVector2& origin, CIntRect& visible) override;
    int setPixelSpan(const CVector4* colours, int row, int column, int count, int mode) override;
    int getPixelSpan(CVector4* out, int row, int column, int count) override;
    // Raw pixel bytes of the span (count pixels of the surface format).
    int getPixelSpan(uint8_t* out, int row, int column, int count) override;
    // The array transfers; the canvas's target is the cancellation holder.
    void getAsArrayVec(Array2D<CVector4>& array) override;
    void getAsArrayVecRect(Array2D<CVector4>& array, const CIntRect& rect) override;
    void setAsArrayVec(const Array2D<CVector4>& array) override;
    void getAsArray(Array2D<float>& array) override;
    void setAsArray(const Array2D<float>& array) override;

    // --- resampling into the whole surface
    // The exact 2 x 2 average of the source (twice the surface size) in
    // chunks of 64 pixels.
    void copyHalfSize(CQelBitmap* source);
    // The source's current slice scaled bilinearly onto the whole surface,
    // pixel centres mapped onto pixel centres and the edges repeated (an
    // image resized for a texture must not blend its opposite edges). The
    // target's cancel flag is polled every 4th row.
    void stretchFrom(CQelBitmap* source);

    // --- 2D bitmap drawing (surface pixels; the canvas position does not
    // apply to the first three)
    using CQelCanvas::drawQuad;
    using CQelCanvas::drawTexturedQuad;
    // Copies the w x h rectangle of the bitmap at (sx, sy) one to one so that
    // its top left lands on (x, y), through the colour options, blending and
    // write mode of info. A source reaching past any edge of the bitmap is
    // cut there.
    void DrawSegment(float x, float y, float sx, float sy, float w, float h, CQelBitmap* bitmap,
                     const DrawInfo& info) override;
    // Fills dst with the area tex of the source canvas's surface, nearest
    // texel, repeating the source; blending modes 1, 3, 4 and 12 only.
    void drawQuad(const CIntRect& dst, const CRect& tex, CQelCanvas* source, const DrawInfo& info);
    // Fills dst from the colour bitmap (texRect), its alpha scaled by the
    // red of the mask (maskRect), over an optional underlay and under an
    // optional overlay; blending mode 0 composites over the canvas.
    void drawTexturedQuad(const CIntRect& dst, const CRect& texRect, const CRect& maskRect, CQelBitmap* colorBitmap,
                          CQelBitmap* overlayBitmap, CQelBitmap* underlayBitmap, CQelBitmap* maskBitmap,
                          const DrawInfo& info);
    // The src rectangle of the bitmap scaled into dst (moved by the canvas
    // position, edges snapped to 1/16 pixel), through the whole effect chain
    // of info: colour options, alpha modes 0-7 (pick-up, smudge, noise
    // masks), blending and write mode.
    void DrawStretch(const CRect& dst, const CRect& src, CQelBitmap* bitmap, const DrawInfo& info) override;
    // Fills the closed polygon (moved by the canvas position) by the
    // even-odd rule in the pen's colour (flags bit 0) or the brush's, opaque,
    // through the reduced effect chain of info.
    void PolygonFill(const Array<CVector2>& points, int flags, const DrawInfo& info) override;
    int getPolygonSerial() const { return m_polygonSerial; }

    // --- 3D draw path
    // One vertex attribute array: component kind 0 float, 1 byte, 2 16-bit
    // word and 3 32-bit word as integer bit patterns, 4 byte / 255, 5 none,
    // 6 double, 7 word / 65535.
    struct SVertexArray {
        int32_t componentKind = 5;
        int32_t componentCount = 0;
        int32_t stride = 0;
        const uint8_t* data = nullptr;
        bool enabled = false;
    };
    static constexpr int kVertexArrays = 13;
    // A software program (null, or a program of another kind: the
    // fixed-function program is rebuilt at the next draw).
    void setProgram(CBaseProgram* program) override;
    CShaderProgram* currentProgram() { return m_currentProgram; }
    CShaderProgram& fixedProgram() { return *m_fixedProgram; }
    PixelShaderInput& pixelShaderInput() { return m_pixelShaderInput; }
    // The bitmap (counted while bound) feeds the stage's sampler; its pixels
    // are looked up again at every draw.
    void bindTexture(int stage, CQelBitmap* bitmap) override;
    // The surface of another canvas (counted while bound) as a texture.
    void bindCanvasTexture(int stage, CBinCanvas* canvas);
    // Usage 0 position, 1 normal, 2 colour, 3 secondary colour, 4 fog,
    // 5..8 texture units 0..3; format 0 float, 4 unsigned byte (scaled).
    void setShaderParameter(int usage, int formatCode, int components, int stride, const void* pointer,
                            int count) override;
    void setVertexArray(int array, int componentKind, int components, int stride, const void* data, bool enabled);
    const SVertexArray& getVertexArray(int array) const { return m_vertexArrays[array]; }
    void resetVertexArrays() override;
    // Runs the bound program's vertex part over count vertices from first.
    void transformVertices(int first, int count);
    void drawArrays(int primitive, int first, int count) override;
    // Indices into the last transform; index types 0 byte, 1 16-bit, 2 32-bit.
    void drawElements(int primitive, int first, int count, int indexType, const void* indices) override;
    void endVertexArrays() override { m_verticesReady = false; }
    // Binds the fixed-function program when the state changed, building it
    // again only when the state it depends on differs from the last build.
    void prepareFixedProgram();
    // How often the fixed-function program was built.
    int getFixedProgramBuilds() const { return m_fixedProgramBuilds; }
    SoftwareRenderer& getRenderer() { return *m_renderer; }
    int getTransformedVertexCount() const { return m_verticesReady ? m_vertexCount : 0; }
    const float* getVertexOutput() const { return m_vertexOutput.data(); }

    // --- quads through the pipeline in a pixel-exact view (canvas pixel
    // (x, y) is surface position (x, y)); afterwards no program is bound and
    // the canvas's depth test and matrices are back for the next 3D draw.
    using CQelCanvas::drawSprite;
    // The rectangle with the caller's program; texture corners 0 top left,
    // 1 top right, 2 bottom left, 3 bottom right.
    void drawSprite(const CIntRect& rect, const CValueRect& texCoords, CShaderProgram* program);
    // The bitmap on the parallelogram P, P + U, P + V, P + U + V through the
    // fixed-function program and the drawing filter of info; a mirrored
    // parallelogram draws nothing. Texture stage 0 is left empty.
    void DrawRotate(const CVector2& position, const CVector2& axisU, const CVector2& axisV,
                    const CValueRect& texCoords, CQelBitmap* bitmap, const DrawInfo& info) override;

    CQelBitmap* CreateCBitmap() override;
    CQelBitmap* createBitmap() override { return CreateCBitmap(); }
    // A new description (count 0) of vertices of stride bytes.
    CQelVertexDescription* createVertexDescription(int stride, int elementCount) override;
    // One shared set for every software canvas, made once at first use.
    CStdBrushes* getStdBrushes() override;

private:
    CBitmapLock surfaceLock() const;
    CBitmapCancel* cancelHolder();
    bool cancelled();
    void resizeRowArrays(int height);
    void applyViewport();
    void refreshSamplers();
    void beginPixelExactView();
    void endPixelExactView();
    void drawPrimitive(int primitive, int count, const uint32_t* indices);

    int32_t m_surfaceWidth = 0;
    int32_t m_surfaceHeight = 0;
    int32_t m_surfacePitch = 0;
    int32_t m_surfaceBitsPerPixel = 0;
    int32_t m_surfaceBytesPerPixel = 0;
    int32_t m_surfaceFormat = 1;
    int32_t m_clipRect[4] = {0, 0, 0, 0}; // x, y, width, height
    SCanvasState m_state;
    bool m_programDirty = true;
    int32_t m_stageConstantRegisters[8][4];
    CBaseBinDrawer m_pixelDrawer;
    CBaseBinDrawer m_vertexDrawer;
    uint8_t* m_surfacePixels = nullptr;
    std::vector<float> m_depthBuffer;
    int32_t m_polygonSerial = 0;
    std::vector<Edge*> m_rowFirstEdge;
    std::vector<Edge*> m_rowLastEdge;
    std::vector<int> m_rowMarks;
    Edge m_edgePool[kEdgePoolSize];
    std::vector<float> m_vertexOutput;
    bool m_verticesReady = false;
    int32_t m_vertexCount = 0;
    int32_t m_rowArraysHeight = 0;
    CBinPaintControl* m_paintControl;
    CCriticalSection m_lock;
    bool m_filterAlpha = false;
    qel_refptr<ReferenceQelOB> m_surfaceOwner;
    CShaderProgram* m_currentProgram = nullptr;
    qel_refptr<CShaderProgram> m_currentProgramHold;
    qel_refptr<CShaderProgram> m_fixedProgram{new CShaderProgram()};
    PixelShaderInput m_pixelShaderInput;
    SFixedProgramKey m_fixedProgramKey;
    bool m_fixedProgramBuilt = false;
    int32_t m_fixedProgramBuilds = 0;
    SVertexArray m_vertexArrays[kVertexArrays];
    // One counted reference per texture stage beside the state's plain pointer.
    qel_refptr<CQelBitmap> m_stageBitmaps[SCanvasState::kStages];
    qel_refptr<CBinCanvas> m_stageCanvases[SCanvasState::kStages];
    std::unique_ptr<SoftwareRenderer> m_renderer;
};

class CBinCreator : public CCanvasCreator {
public:
    CQelCanvas* createCanvas() override;
    // A new software bitmap with count 0.
    CQelBitmap* createBitmap() override;
};

// Makes the canvases of the per-thread pools; a canvas given back is reset
// so that nothing of one borrower reaches the next.
class CBinCanvasCreator : public CObjectCreator {
public:
    ReferenceQelOB* create() override;
    void prepare(ReferenceQelOB* object) override;
};

// The calling thread's canvas pool, made with 4 canvases on first use. The
// pool and its canvases are released when the thread ends.
CObjectContainer* getThreadCanvasPool();
// A new pool of count canvases becomes the calling thread's pool.
CObjectContainer* createThreadCanvasPool(int count);
