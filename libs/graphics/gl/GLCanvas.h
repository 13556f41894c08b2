// CGLCanvas: the OpenGL back end of CQelCanvas. It is a cache in front of
// OpenGL: setters compare the new value with the stored one and call OpenGL
// only on a change, and whole groups of state are sent again only when a 3D
// draw mode is entered.
//
// Draw modes: 0 and 1 fixed-function 3D (entering sends the whole cached
// state), 2 nothing managed, 3 2D in logical units, 4 2D in drawable pixels.
// Canvas coordinates have their origin at the top left; OpenGL rectangles are
// flipped with the drawable height.
//
// Only the thread that owns the OpenGL context may use a GL canvas.
#pragma once

#include <array>
#include <cstdint>

#include "canvas/Canvas.h"
#include "containers/Array.h"
#include "core/RefPtr.h"
#include "gl/ArrayStateCache.h"
#include "gl/RenderState.h"
#include "shader/GLSLProgram.h"

class CGLBitmap;
class COpenGLPaintControl;
class CQelVertexDescription;
class CQelVertexBuffer;
class CQelIndexBuffer;

// The capabilities found at construction, one per probed extension.
struct SGLCanvasExtensions {
    bool multitexture = false;        // GL_ARB_multitexture (required)
    bool blendMinMax = false;         // GL_EXT_blend_minmax
    bool texture3D = false;           // GL_EXT_texture3D
    bool cubeMap = false;             // GL_ARB_texture_cube_map
    bool envCombine = false;          // GL_EXT_texture_env_combine
    bool envDot3 = false;             // GL_EXT_texture_env_dot3
    bool textureCompression = false;  // GL_ARB_texture_compression
    bool vertexBufferObject = false;  // GL_ARB_vertex_buffer_object
    bool occlusionQuery = false;      // GL_ARB_occlusion_query
    bool framebufferObject = false;   // GL_EXT_framebuffer_object
};

class CGLCanvas : public CQelCanvas {
public:
    // One vertex of the 2D batch, tightly packed: position, texture
    // coordinate, colour with red in the low byte.
    struct SBuffer_Vertex {
        float x, y, z;
        float u, v;
        uint32_t color;
    };
    static_assert(sizeof(SBuffer_Vertex) == 24, "the 2D vertex is 24 bytes");

    // One client-array pointer per vertex usage 0..8.
    struct SArrayPointer {
        int32_t stride = 0;
        int32_t type = 0; // component type code: 0 float, 1 and 4 unsigned byte, 2 and 7 short, 3 int, 6 double
        int32_t count = 0;
        const void* pointer = nullptr;
        int32_t size = 0; // stored only
    };

    static constexpr int kBatchCapacity = 384;
    static constexpr int kArrayRecords = 13;
    static constexpr int kMaxTextureUnits = SCanvasState::kStages;

    // Applied-state bits: groups of cached state sent since the current 3D
    // draw mode was entered.
    static constexpr int32_t kAppliedMaterial = 0x1;
    static constexpr int32_t kAppliedLightBlock = 0x4;
    static constexpr int32_t appliedLightBit(int n) { return 0x8 << n; }
    static constexpr int32_t kAppliedFog = 0x800;
    static constexpr int32_t appliedStageBit(int n) { return n == 7 ? 0x200000 : (0x2000 << n); }

    // Probes the extensions and sends the whole state of draw mode 0. Without
    // "GL_ARB_multitexture" it shows "No suitable graphics card detected:
    // abort" and ends the process with a failure status. The paint control
    // is not owned and may be null.
    explicit CGLCanvas(COpenGLPaintControl* paintControl = nullptr);
    ~CGLCanvas() override;

    // --- class-wide data
    // The first live GL canvas (the creator makes bitmaps through it); null
    // when it was destroyed.
    static CGLCanvas* getSharedCanvas();
    static int getLiveCanvasCount();
    // True once a GL canvas initialised GLEW in this process.
    static bool isGlewInitialised();
    // Called when the last GL canvas is destroyed (the shader code empties
    // its shared frame-buffer caches there). Answers the hook it replaces.
    using LastCanvasHook = void (*)();
    static LastCanvasHook setLastCanvasHook(LastCanvasHook hook);

    // --- bitmaps
    // A new GL bitmap with a client copy, compressed when the driver has
    // "GL_ARB_texture_compression".
    CQelBitmap* CreateCBitmap() override;
    // A new GPU-only GL bitmap (render targets), uncompressed.
    CQelBitmap* createBitmap() override;

    // --- sizes and frame
    // Logical size (what getWidth/getHeight return and 2D mode 3 draws in)
    // and drawable size (pixels; every vertical flip uses its height). Any
    // change resets viewport and scissor to the whole drawable with the
    // scissor test off; the viewport and scissor are sent in every case.
    void setCanvasSize(int logicalWidth, int logicalHeight, int drawableWidth, int drawableHeight);
    int getWidth() override { return m_logicalWidth; }
    int getHeight() override { return m_logicalHeight; }
    int getDrawableWidth() { return getPixelWidth(); }
    int getDrawableHeight() { return getPixelHeight(); }
    void setDrawableSize(const CIVector2& size) { setPixelSize(size); }
    // The paint control's beginFrame.
    void beginPaint() override;
    // Flushes the 2D batch in the 2D modes or inside begin2D, then presents
    // through the paint control.
    void endPaint() override;
    // The frame's last commands handed to the driver (glFlush), and the
    // control asked to show the frame at the next beginPaint.
    void endPaintLater() override;
    // Leaves the current mode and enters the new one, which is stored after
    // it was entered; nothing when it is the current one.
    void setDrawMode(int mode) override;
    // The same, but the new mode is stored before it is entered.
    void switchDrawMode(int mode) override;
    int getDrawMode() const { return m_drawMode; }
    bool isIn2DMode() override { return m_in2D; }

    // --- viewport, scissor and windows
    // Top-left origin; OpenGL receives y = drawable height - y - height.
    void setViewport(int x, int y, int w, int h) override;
    // (x, y, x + width, y + height).
    CIntRect getViewport() override;
    // Stores all five values and sends them (no comparison).
    void setScissor(bool on, int x, int y, int w, int h);
    // The scissor test on with this rectangle.
    void setScissor(int x, int y, int w, int h) override { setScissor(true, x, y, w, h); }
    // The five values last stored (test on, x, y, width, height).
    bool isScissorOn() const { return m_state.scissorEnabled; }
    const int32_t* getScissorRect() const { return m_state.scissorRect; }
    // Flushes the batch, pushes the window, moves the origin to its top-left
    // corner and clips drawing to the part of it that is visible inside
    // every enclosing window and the canvas.
    bool PushWindow(float left, float top, float right, float bottom) override;
    bool PopWindow() override;
    // Flushes the batch, then shifts the origin of the current window.
    void translate2D(float x, float y) override;

    // --- clearing (no flush)
    void clearDepth() override;
    void clearColor() override;
    // Colour and depth in one glClear.
    void clear() override;
    void clearStencil() override;

    // --- capabilities
    bool supportsOcclusionQuery() override { return m_extensions.occlusionQuery; }
    bool supportsFramebufferObject() override { return m_extensions.framebufferObject; }
    // OpenGL 2.1 or later.
    bool supportsOpenGL2() override;
    bool supportsTextureCombine() override { return m_extensions.envCombine; }
    int getTextureUnitCount() override { return m_textureUnitCount; }
    const SGLCanvasExtensions& getExtensions() const { return m_extensions; }
    // The compression flag of the bitmaps CreateCBitmap makes: the driver's
    // texture compression, except on a renderer that samples textures on
    // the processor (rendererSamplesInSoftware), where it would slow every
    // textured pixel.
    bool compressesTextures() const { return m_compressTextures; }
    int getMaxTextureSize() const { return m_maxTextureSize; }
    int getMax3DTextureSize() const { return m_max3DTextureSize; }
    int getMaxCubeMapSize() const { return m_maxCubeMapSize; }
    // The player's texture size setting: scene textures are uploaded with
    // no side above it (nor above the driver's limit). Values outside 64 ..
    // 16384 are brought to the nearer end. 0 (the canvas's start): only the
    // driver's limit.
    void setSceneTextureSize(int32_t pixels);
    int32_t getSceneTextureSize() const { return m_sceneTextureSize; }

    // --- occlusion queries (check supportsOcclusionQuery first)
    int createQuery() override;
    void deleteQuery(int query) override;
    void beginQuery(int query) override;
    void endQuery() override;
    bool isQueryResultAvailable(uint32_t query);
    // Waits for the result: the number of samples that passed.
    void getQueryResult(uint32_t query, uint32_t* out);
    // The same for the query begun last.
    bool isQueryResultAvailable() override { return isQueryResultAvailable(m_lastQuery); }
    void getQueryResult(int* out) override;
    bool isQueryResultAvailable(int query) override { return query > 0 && isQueryResultAvailable(uint32_t(query)); }
    void getQueryResult(int query, int* out) override;

    // --- read-back
    // Reads the rectangle (x1, y1) - (x2, y2) of the drawable, top-left
    // origin, into the bitmap's pixels: OpenGL's row order (the first row is
    // the bottom of the rectangle). The bitmap must be at least as large as
    // the rectangle and hold R,G,B (1), B,G,R (2), R,G,B,A (3) or B,G,R,A (4)
    // bytes; otherwise nothing is read and false is returned. The rectangle
    // is cut to the drawable.
    bool readScreen(const CIntRect& rect, CQelBitmap* bitmap);
    // The whole bitmap's size from the top-left corner.
    void readScreen(CQelBitmap* bitmap) override;
    // Dumps to an image file (rows top first); each returns the first
    // output pixel, (0,0,0,0) when nothing could be read. Sizes must be
    // positive and no larger than the drawable.
    CVector4 readColorBuffer(const CQelString& file, int width, int height) override;
    // Floating-point RGB, each channel mapped from [low, high] to [0, 1].
    CVector4 readFloatColorBuffer(const CQelString& file, int width, int height, float low, float high);
    // Depth d as (d, 256 d - trunc(256 d), 0, 1).
    CVector4 readDepthBuffer(const CQelString& file, int width, int height);
    // The interface's names of the two dumps above.
    CVector4 readDepthBuffer(const CQelString& file, int width, int height, int low, float high) override
    {
        return readFloatColorBuffer(file, width, height, static_cast<float>(low), high);
    }
    CVector4 readBufferRegion(const CQelString& file, int width, int height) override
    {
        return readDepthBuffer(file, width, height);
    }

    // --- matrices: the canvas's stack and OpenGL's current matrix together
    void setModelViewMatrix(const CMatrix&) override {}
    void setProjectionMatrix(const CMatrix&) override {}
    void setTextureMatrix(int, const CMatrix&) override {}
    // 0 model-view, 1 projection, 2..5 texture matrices of units 0..3.
    void setMatrixMode(int mode) override;
    // Sends the stored matrix mode again.
    void selectMatrixMode();
    void loadMatrix(const CMatrix& m) override;
    void multMatrix(const CMatrix& m) override;
    void pushMatrix() override;
    void popMatrix() override;
    void loadIdentity() override;
    void translate(const CVector3& v) override;
    void scale(const CVector3& v) override;
    // Euler angles in degrees.
    void rotate(const CVector3& angles) override;
    void rotateInverse(const CVector3& angles) override;
    // Projections mirror z afterwards (scale 1, 1, -1).
    void frustum(float l, float r, float b, float t, float n, float f) override;
    void ortho(float l, float r, float b, float t, float n, float f) override;
    void perspective(float fovy, float aspect, float n, float f) override;
    void setLightViewMatrix(const CMatrix& m) override;

    // --- depth, stencil, blending, raster
    void setDepthMode(int mode) override;
    int getDepthMode() override { return m_state.depthMode; }
    void setBlendMode(int mode) override;
    void setAlphaTestMode(int mode) override;
    void setAlphaReference(float value) override;
    void setStencilMode(const SStencilMode& mode) override;
    void setStencilMask(uint32_t mask) override;
    void setClearColor(const CVector4& colour) override;
    void setColorMask(bool r, bool g, bool b, bool a) override;
    void setCullMode(int mode) override;
    int getCullMode() override { return m_state.cullMode; }
    void setPolygonOffset(bool on, float factor, float units) override;
    // On unless both values are 0.
    void setPolygonOffset(float factor, float units) override;
    // Index 0..5; null switches the plane off. The plane is in eye
    // coordinates.
    void setClipPlane(int index, const CVector4* plane) override;

    // --- lighting and material
    void setLighting(bool on) override;
    void setColorMaterial(bool on) override;
    void setTwoSidedLighting(bool on) override;
    void setAmbientLight(const CVector4& colour) override;
    // Type 0 off, 1 directional, 2 point, 3 spot. Ignored (the type is
    // returned) while the light and material block has not been sent.
    int setLightEnabled(int light, int type) override;
    // On as a point light unless the light already has a type.
    void setLightEnabled(int light, bool on) override;
    void setLightPosition(int light, const CVector3& position);
    void setLightPosition(int light, const CVector4& position) override
    {
        setLightPosition(light, CVector3(position.x, position.y, position.z));
    }
    void setLightDirection(int light, const CVector3& direction) override;
    void setLightSpot(int light, float cutoff, float exponent) override;
    // Nothing when the range is within 0.001 and each factor within 0.0001
    // of what is stored; the range is only stored.
    void setLightAttenuation(int light, float range, float constant, float linear, float quadratic) override;
    void setLightAmbient(int light, const CVector4& colour) override;
    void setLightDiffuse(int light, const CVector4& colour) override;
    void setLightSpecular(int light, const CVector4& colour) override;
    void setMaterialAmbient(const CVector4& colour) override;
    void setMaterialDiffuse(const CVector4& colour) override;
    void setMaterialSpecular(const CVector4& colour);
    // The shininess is not part of the cached material and is not sent.
    void setMaterialSpecular(const CVector4& colour, float shininess) override { setMaterialSpecular(colour); }
    void setMaterialEmission(const CVector4& colour) override;
    void updateLights() override {}

    // --- fog: 0 linear, 1 exponential, 2 squared exponential, 16 none
    void setFog(int mode);
    // On as linear fog, off as mode 16.
    void setFog(bool on) override { setFog(on ? 0 : 16); }
    void setFogColor(const CVector4& colour);
    void setFogColor(const CVector3& colour) override { setFogColor(CVector4(colour.x, colour.y, colour.z, 1.0f)); }
    void setFogDensity(float density) override;
    void setFogRange(float start, float end) override;
    // Reads the range and colour back from the driver.
    bool fogFactorIsZeroUpTo(float depth) override;

    // --- shader program. The program current in OpenGL is the one record of
    // shader/GLSLProgram.h; the canvas keeps none of its own. Leaving a 3D
    // draw mode takes the current program off, entering one binds it again
    // unless it was destroyed in between. A program set in a 2D mode is bound
    // at once, and is the one the next 3D mode keeps.
    void setProgram(CBaseProgram* program) override;
    CBaseProgram* getProgram() const { return GLSLProgram::current(); }
    // Nothing when both are the same; no new program unbinds (useNone),
    // otherwise the new one is used.
    virtual void switchProgram(CBaseProgram* oldProgram, CBaseProgram* newProgram);

    // --- texture stages (units 0..7). Every setter stores its values; it
    // reaches OpenGL only in draw modes 0, 1, 3 and 4, and only when the value
    // changed. A stage that was not sent since a 3D mode was entered is sent
    // whole instead of the single value.
    bool isTextureResident(CQelBitmap*) override { return false; }
    void flushTextures() override {}
    // Selects the texture unit unless it is the active one.
    void selectTextureUnit(int unit);
    int getActiveTextureUnit() const { return m_activeTextureUnit; }
    // Binds the bitmap (or none) to the unit, enabling the target of its
    // kind. The canvas holds a reference to every bound bitmap.
    void bindTexture(int unit, CQelBitmap* bitmap) override;
    CQelBitmap* getBoundTexture(int unit) const;
    // Coordinate 0..3 (S, T, R, Q); mode 0 off, 1 object linear, 2 eye
    // linear (with the plane), 3 reflection map, 4 normal map, 5 sphere map.
    void setTexGen(int unit, int coordinate, int mode, const CVector4& plane);
    // The S coordinate with the stored plane.
    void setTexGen(int unit, int mode) override;
    void setTextureEnvMode(int unit, int mode) override;
    void setTextureEnvColor(int unit, const CVector4& colour) override;
    void setTextureScale(int unit, float colourScale, float alphaScale) override;
    // Combine operations 0 replace, 1 modulate, 2 add, 3 add signed,
    // 4 interpolate, 5 subtract, 6 and 7 dot products (with
    // "GL_EXT_texture_env_dot3").
    void setCombineOperations(int unit, int colourOperation, int alphaOperation);
    void setCombineMode(int unit, int colourMode, int alphaMode) override
    {
        setCombineOperations(unit, colourMode, alphaMode);
    }
    // Source codes: source (code mod 8) and operand (code div 8).
    void setCombineColorSource(int unit, int s0);
    void setCombineColorSources2(int unit, int s0, int s1);
    void setCombineColorSources3(int unit, int s0, int s1, int s2);
    void setCombineAlphaSource(int unit, int s0);
    void setCombineAlphaSources2(int unit, int s0, int s1);
    void setCombineAlphaSources3(int unit, int s0, int s1, int s2);
    void setCombineColor(int unit, int a0) override { setCombineColorSource(unit, a0); }
    void setCombineColor(int unit, int a0, int a1) override { setCombineColorSources2(unit, a0, a1); }
    void setCombineColor(int unit, int a0, int a1, int a2) override { setCombineColorSources3(unit, a0, a1, a2); }
    void setCombineAlpha(int unit, int a0) override { setCombineAlphaSource(unit, a0); }
    void setCombineAlpha(int unit, int a0, int a1) override { setCombineAlphaSources2(unit, a0, a1); }
    void setCombineAlpha(int unit, int a0, int a1, int a2) override { setCombineAlphaSources3(unit, a0, a1, a2); }

    // --- vertex arrays and mesh drawing
    // Type code of a vertex array record: 0 GL_FLOAT, 1 and 4
    // GL_UNSIGNED_BYTE, 2 and 7 GL_SHORT, 3 GL_INT, 6 GL_DOUBLE; other codes
    // have no OpenGL type and such records are not sent.
    void setArrayPointer(int usage, int typeCode, int count, int stride, const void* pointer, int size);
    void setShaderParameter(int usage, int formatCode, int components, int stride, const void* pointer,
                            int count) override
    {
        setArrayPointer(usage, formatCode, components, stride, pointer, count);
    }
    // Points the vertex arrays at client memory laid out by the description;
    // draws nothing.
    void setClientArrays(CQelVertexDescription* description, const void* data, int sizeInBytes);
    void resetVertexArrays() override;
    // glMultiTexCoord4f; a unit outside 0..7 is ignored.
    void setConstantTexCoord(int unit, float x, float y, float z, float w) override;
    // Primitive codes 0..5 and index types 0..2 as in CQelCanvas; calls with
    // other codes, a negative first or count, or without the needed buffer,
    // draw nothing.
    void drawArrays(int primitive, int first, int count) override;
    void drawElements(int primitive, int first, int count, int indexType, const void* indices) override;
    void setVertexCount(int) override {}
    void endVertexArrays() override {}
    // The canvas holds a reference to the current description and buffers, so
    // a binding never refers to a destroyed object or to a new one that
    // happens to get the same address.
    void setVertexDescription(CQelVertexDescription* description) override;
    void setVertexBuffer(CQelVertexBuffer* buffer) override;
    void setIndexBuffer(CQelIndexBuffer* buffer) override;
    void drawArraysFromBuffer(int primitive, int first, int count) override;
    void drawElementsFromBuffer(int primitive, int first, int count, int indexType) override;
    // Negative counts are taken as 0. Setting it starts the count again.
    void setFlushAfterVertices(int vertices) override;
    int getFlushAfterVertices() const { return m_flushAfterVertices; }
    CQelVertexDescription* createVertexDescription(int stride, int elementCount) override;
    CQelVertexBuffer* createVertexBuffer(int size, const void* data, int usageFlags, int streamFlag) override;
    CQelIndexBuffer* createIndexBuffer(int size, const void* data, int usageFlags, int streamFlag) override;

    CQelVertexDescription* getVertexDescription() const { return m_vertexDescription.get(); }
    CQelVertexBuffer* getVertexBuffer() const { return m_vertexBuffer.get(); }
    CQelIndexBuffer* getIndexBuffer() const { return m_indexBuffer.get(); }
    int getArrayEnableState() const { return m_arrayEnableState; }
    int getArrayPointerState() const { return m_arrayPointerState; }
    const SArrayPointer& getArrayPointer(int usage) const { return m_arrayPointers[usage]; }

    // --- the 2D batch
    // Draws the collected triangles (one glDrawArrays) and empties the batch.
    void flushBatch();
    int getBatchCount() const { return m_batchCount; }
    CQelVertexDescription* getBatchDescription() const { return m_batchDescription.get(); }
    const SBuffer_Vertex* getBatchVertices() const { return m_batch.getData(); }
    // Appends one triangle (flushing first when it would not fit), every
    // corner with the same colour.
    void addTriangle(const CVector3& p1, const CVector2& t1, const CVector3& p2, const CVector2& t2,
                     const CVector3& p3, const CVector2& t3, const CVector4& colour);
    void addUntexturedTriangle(const CVector3& p1, const CVector3& p2, const CVector3& p3, const CVector4& colour);
    // (p1, p2, p3) and (p3, p4, p1).
    void addQuad(const CVector3& p1, const CVector2& t1, const CVector3& p2, const CVector2& t2, const CVector3& p3,
                 const CVector2& t3, const CVector3& p4, const CVector2& t4, const CVector4& colour);
    void addUntexturedQuad(const CVector3& p1, const CVector3& p2, const CVector3& p3, const CVector3& p4,
                           const CVector4& colour);
    // One triangle whose corners have colours of their own.
    void addShadedTriangle(const CVector3 p[3], const CVector2 t[3], const CVector4 colours[3]);
    // 2D texturing on unit 0 with the bitmap's texture; flushes first when
    // that changes what OpenGL has.
    void bind2DTexture(CQelBitmap* bitmap);
    void disable2DTexture();
    // Alpha-test mode 0 off, 1 greater than 0.5, 2 less than 0.5; blend
    // modes of the canvas. Flushes first when either changes.
    void set2DBlend(int alphaTest, int blend);
    int get2DBlend() const { return m_blend2D; }
    int get2DAlphaTest() const { return m_alphaTest2D; }
    bool is2DTextureOn() const { return m_texture2D; }
    CQelBitmap* getBound2DBitmap() const { return m_bound2DBitmap.get(); }

    // --- 2D drawing
    // A 2D bracket inside a 3D draw mode: pixel projection, no depth,
    // stencil or culling. end2D flushes and gives the 3D state back.
    void begin2D() override;
    // Projection (0, width, height, 0); does not flush.
    void setOrtho2D(float width, float height) override;
    void end2D() override;
    // Lines are drawn at once (never batched) with the pen's colour and
    // alpha, blended when the alpha is at most 0.99.
    void LineToPoint(float x, float y) override;
    void PolyLine(const Array<CVector2>& points, bool closed) override;
    // Mode bit 0: the pen's colour and alpha, else the brush's.
    void PolygonFill(const Array<CVector2>& points, int mode, const DrawInfo& di) override;
    void PolygonPaint(const Array<CVector2>& points) override { CQelCanvas::PolygonPaint(points); }
    void Draw(float x, float y, CQelBitmap* bitmap, const DrawInfo& di) override { CQelCanvas::Draw(x, y, bitmap, di); }
    void DrawSegment(float x, float y, float sx, float sy, float sw, float sh, CQelBitmap* bitmap,
                     const DrawInfo& di) override
    {
        drawSegment(x, y, sx, sy, sw, sh, bitmap, di);
    }
    // 0 when nothing was drawn (no GL bitmap, an empty one).
    int drawSegment(float x, float y, float sx, float sy, float sw, float sh, CQelBitmap* bitmap, const DrawInfo& di);
    // Texture repetition over the rectangle.
    void DrawRepeat(float x, float y, float w, float h, CQelBitmap* bitmap, const DrawInfo& di) override;
    void DrawStretch(const CRect& destination, const CRect& source, CQelBitmap* bitmap, const DrawInfo& di) override;
    // The parallelogram origin, origin + x axis, origin + y axis and
    // origin + both with the texture coordinates of corners 0..3.
    void DrawRotate(const CVector2& origin, const CVector2& xAxis, const CVector2& yAxis, const CValueRect& texture,
                    CQelBitmap* bitmap, const DrawInfo& di) override;
    // Corners in the order of DrawRotate's (0 and 1 one edge, 2 and 3 the
    // opposite one, 0 facing 3), each with its own colour, shaded between
    // them. Blends with the record's mode, or as a fill does when that is 0
    // and a corner's alpha is at most 0.99. Non-finite corners draw nothing.
    void drawQuad(const CVector2 corners[4], const CVector4 colours[4], const DrawInfo& di) override;
    // The same corners textured from the bitmap; texture points are in
    // bitmap units with (0, 0) its top-left and (1, 1) its bottom-right
    // corner, colour by the record as for the other bitmap draws. Without a
    // drawable GL bitmap, or with a non-finite value, nothing is drawn.
    void drawTexturedQuad(const CVector2 corners[4], const CVector2 texture[4], CQelBitmap* bitmap,
                          const DrawInfo& di) override;
    CStdBrushes* getStdBrushes() override;
    void setPixel(int, int, const CVector4&) override {}
    CVector4 getPixel(int, int) override { return CVector4(); }
    // Immediate-mode lines for 3D debugging aids (no flush).
    void debug_BeginLines(const CVector3& colour) override;
    void debug_EndLines() override;
    void debug_Line(const CVector3& from, const CVector3& to) override;
    void debug_NewColor(const CVector3& colour) override;
    bool isDrawingDebugLines() const { return m_debugLines; }

    // --- state for tests and the other parts of the back end
    const SCanvasRenderState& getRenderState() const { return m_state; }
    int32_t getAppliedState() const { return m_appliedState; }

protected:
    // Entering and leaving a draw mode (see the mode table above).
    virtual void loadState(int mode);
    virtual void leaveState(int mode);
    // Sends stage n whole and marks it sent.
    virtual void applyTextureStage(int unit);
    // The stage's generator of one coordinate.
    void sendTexGen(int unit, int coordinate);
    // The stage's combine sources of colour (alpha) from index first on.
    void sendCombineSources(int unit, bool alpha, int first, int count);
    // Whether a stage setter sends now: false outside modes 0, 1, 3, 4 or
    // after sending the whole stage (when it was not sent yet).
    bool stageSetterSends(int unit);
    void setCombineSources(int unit, bool alpha, const int* codes, int count);
    // The colour of a bitmap drawn with the record.
    static CVector4 bitmapColour(const DrawInfo& di);
    // The changed mark and the type test of a bitmap to draw; the GL bitmap
    // or null.
    CGLBitmap* prepareBitmap(CQelBitmap* bitmap);
    // The top window's four clip planes (none when no window is pushed),
    // in the coordinates of the current model-view matrix, which holds the
    // top window's origin; drawMode is the mode they are for. Only the 2D
    // drawing (modes 3 and 4, the 2D bracket) is clipped to the windows:
    // in a 3D mode the planes belong to the 3D state (setClipPlane), which
    // keeps them as it sent them.
    void applyWindowClip(int drawMode);
    // The origin of the top stored window and its visible part: every
    // window's requested rectangle (relative to its parent's origin) cut by
    // its parents and the canvas, in pixels or in logical units, all in the
    // coordinates the first window was pushed in.
    struct WindowArea {
        double originX = 0.0, originY = 0.0;
        double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    };
    WindowArea windowArea(bool pixels);
    void applyMaterialAndLights();
    void applyLight(int n);
    void applyLightPosition(int n);
    void applyFog();
    void sendViewportAndScissor();
    void sendDepthMode();
    void sendAlphaTest();
    void sendStencil();
    void sendCullMode();
    void sendBlendFunction(int mode);
    // Makes this canvas the owner of OpenGL's array state; when another
    // canvas was, its pointers and switches are sent again.
    void claimArrays();
    void sendCanvasPointers();
    void sendArrayPointer(int usage);
    bool prepareClientDraw();
    bool prepareBufferDraw();
    void loadGLMatrix(const CMatrix& m);
    void multGLMatrix(const CMatrix& m);

    int32_t m_activeTextureUnit = 0;
    int32_t m_logicalWidth = 0;
    int32_t m_logicalHeight = 0;
    int32_t m_appliedState = 0;
    int32_t m_textureUnitCount = 1;
    int32_t m_maxTextureSize = 0;
    int32_t m_max3DTextureSize = 0;
    int32_t m_maxCubeMapSize = 0;
    int32_t m_sceneTextureSize = 0;
    SCanvasRenderState m_state;
    // 2D batch state (the 2D drawing code uses these). The bound bitmap is
    // held, and its texture serial tells a replaced texture from the one
    // that was bound.
    qel_refptr<CQelBitmap> m_bound2DBitmap;
    uint64_t m_bound2DSerial = 0;
    // The bitmaps of the texture stages (the render state's stage records
    // point at these) and the serials of their textures when bound.
    qel_refptr<CQelBitmap> m_stageBitmaps[kMaxTextureUnits];
    uint64_t m_stageSerials[kMaxTextureUnits] = {};
    int32_t m_blend2D = 0;
    int32_t m_alphaTest2D = 0;
    bool m_texture2D = false;
    int32_t m_drawMode = 0;
    // The program a 2D draw mode took off, bound again by the next 3D mode.
    CSuspendedProgram m_suspendedProgram;
    bool m_in2D = false;
    SGLCanvasExtensions m_extensions;
    bool m_compressTextures = false;
    // The draws' vertices since the last hand-over to the rasteriser, and
    // how many make one (0 never).
    int m_flushAfterVertices = 0;
    int64_t m_verticesSinceFlush = 0;
    void noteDrawn(int count);
    bool m_debugLines = false;
    // A picture without a texture object was asked to bind (logged once).
    bool m_reportedForeignBitmap = false;
    COpenGLPaintControl* m_paintControl = nullptr;
    qel_refptr<CQelVertexBuffer> m_vertexBuffer;
    qel_refptr<CQelIndexBuffer> m_indexBuffer;
    qel_refptr<CQelVertexDescription> m_vertexDescription;
    GLArrayStateCache::FlagSet m_wantedArrays{};
    int32_t m_arrayEnableState = 0;
    int32_t m_arrayPointerState = 0;
    uint64_t m_arrayOwnerId = 0;
    SArrayPointer m_arrayPointers[kArrayRecords];
    int32_t m_batchCount = 0;
    int32_t m_batchCapacity = kBatchCapacity;
    Array<SBuffer_Vertex> m_batch;
    qel_refptr<CQelVertexDescription> m_batchDescription;
    // The requested rectangles of the stored windows, as passed (the base
    // stack keeps them truncated).
    struct WindowRequest {
        float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    };
    WindowRequest m_windowRequests[kWindowStackSize];
    // Window pushes that reached OpenGL's matrix stack (a window the base
    // stack had no room for is still translated, so pops stay paired).
    int32_t m_glWindowDepth = 0;
    // Whether OpenGL's clip planes 0-3 are on for the window clip, so that
    // pushing and popping windows switches them on or off only once: 1 on,
    // 0 off, -1 not known. Every mode change, the 2D bracket and the 3D
    // clip planes make it unknown (another canvas on the context, a 3D mode
    // or a 3D clip plane may have switched them), so only pushes and pops
    // within one mode rely on it.
    int8_t m_windowPlanesOn = -1;
    uint32_t m_lastQuery = 0;
};

// The OpenGL back end's factory.
class CGLCreator : public CCanvasCreator {
public:
    // A new GL canvas without paint control.
    CQelCanvas* createCanvas() override;
    // Through the shared GL canvas when there is one; else a new GL bitmap
    // with a client copy, uncompressed.
    CQelBitmap* createBitmap() override;
};
