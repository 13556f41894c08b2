// CQelCanvas: the abstract drawing surface of the whole system. The base owns
// the state every back end shares (pen, brush, font, the clip-window stack,
// the matrix stacks, the access count, sizes and resolution, the per-frame
// effect parameters) and implements every 2D operation that can be built on
// a few primitives: outlines through MoveToPoint/LineToPoint/PolyLine, fills
// through PolygonFill, bitmaps through DrawSegment/DrawStretch/DrawRotate,
// text through the font's glyph source. Back ends: the OpenGL canvas and the
// software canvas (software/BinCanvas.h).
//
// Mode numbers are the interface's and the same for every back end:
//  depth   0 off; 1..6 test only (less, equal, not-equal, greater,
//          less-or-equal, greater-or-equal); 7..13 test and write (always,
//          less, equal, not-equal, greater, less-or-equal, greater-or-equal)
//  blend   0 off, 1 alpha, 3 additive, 4 reverse subtract, 5 max, 6 min,
//          12 multiply
//  alpha   0 off, 1 pass alpha > 0.5, 2 pass alpha < 0.5
// Angles are in degrees; 2D coordinates are logical with y growing downwards.
#pragma once

#include <cstdint>

#include "bitmap/PixelFormat.h"
#include "canvas/DrawInfo.h"
#include "containers/Array.h"
#include "containers/Array2D.h"
#include "core/BaseLogging.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Matrix.h"
#include "math/MatrixStack.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CQelBitmap;
class CQelPen;
class CQelBrush;
class CQelFont;
class CStdBrushes;
class CQelVertexDescription;
class CQelVertexBuffer;
class CQelIndexBuffer;
class CBaseProgram;
struct TBrushStamp;
struct TStrokeState;

// One clip window: the clipped rectangle, then the requested one (truncated
// from the float arguments); relative to the parent window's origin.
struct SCanvasWindows {
    int32_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// What the back end found at start.
struct SCanvasCapabilities {
    int32_t bufferWord0 = 0;
    int32_t bufferWord1 = 0;
    int32_t maxDrawBuffers = 0;
    bool drawBuffers = false;      // GL_ARB_draw_buffers
    bool floatTextures = false;    // GL_ARB_texture_float
    bool framebufferObject = false; // GL_ARB_framebuffer_object
    bool multisample = false;      // GL_EXT_framebuffer_multisample
};

// Stencil functions: 0 never, 1 always, 2 less, 3 less-or-equal, 4 equal,
// 5 greater-or-equal, 6 greater, 7 not-equal (others never). Operations:
// 0 keep, 1 zero, 2 replace, 3 increment, 4 increment with wrap, 5 decrement,
// 6 decrement with wrap, 7 invert (others keep).
struct SStencilMode {
    bool enabled = false;
    int32_t function = 1;
    int32_t reference = 0;
    uint32_t mask = 0xFFFFFFFFu;
    int32_t stencilFail = 0;
    int32_t depthFail = 0;
    int32_t depthPass = 0;
};

// Combiner arguments: source + 8 x operand (operand 0 colour, 1 one minus
// colour, 2 alpha, 3 one minus alpha; source 0 own texture, 1..4 texture
// units 0..3, 5 constant, 6 primary colour, 7 previous stage).
// The number of arguments of a combine mode 0..7 (0 for larger modes).
int getCombinerArg(int mode);
// Helpers of the software stage emulation.
bool isValidCombinerCode(int code);
int combinerCodeTextureUnit(int code, int stageUnit);
bool combinerCodesAreAlphaPair(int first, int second);

class CQelCanvas : public ReferenceQelOB {
public:
    static constexpr int kWindowStackSize = 8;

    CQelCanvas();
    ~CQelCanvas() override;
    CQelCanvas(const CQelCanvas&) = delete;
    CQelCanvas& operator=(const CQelCanvas&) = delete;

    // --- matrices and capabilities
    // Hands the top of the current stack to the back end.
    virtual void updateMatrix();
    virtual void setModelViewMatrix(const CMatrix& m) = 0;
    virtual void setProjectionMatrix(const CMatrix& m) = 0;
    virtual void setTextureMatrix(int unit, const CMatrix& m) = 0;
    virtual bool supportsOcclusionQuery() { return false; }
    virtual bool supportsFramebufferObject() { return false; }
    virtual bool supportsOpenGL2() { return false; }
    virtual SCanvasCapabilities* getStatePointer() { return &m_capabilities; }
    virtual void setPosition(const CIVector2& p) { m_position = p; }
    virtual CIVector2 getPosition() { return m_position; }
    virtual void setTarget(ReferenceQelOB* target) { m_target = target; }
    virtual ReferenceQelOB* getTarget() { return m_target.get(); }
    virtual void beginAccess() { ++m_accessCount; }
    virtual void endAccess() { --m_accessCount; }
    virtual void setTextAntialias(bool on) { m_textAntialias = on; }
    virtual int getAccessCount() { return m_accessCount; }
    virtual float getDPI() { return m_dpi; }
    virtual void setDPI(float dpi) { m_dpi = dpi; }
    virtual CQelPen* Pen() { return m_pen; }
    virtual CQelBrush* Brush() { return m_brush; }
    virtual CQelFont* Font() { return m_font; }

    // --- frame and sizes
    // The logical drawing size.
    virtual int getWidth() = 0;
    virtual int getHeight() = 0;
    virtual void setPixelSize(const CIVector2& size) { m_pixelSize = size; }
    virtual int getPixelWidth() { return m_pixelSize.x; }
    virtual int getPixelHeight() { return m_pixelSize.y; }
    virtual void setWindowSize(const CIVector2& size) { m_windowSize = size; }
    virtual int getWindowWidth() { return m_windowSize.x; }
    virtual int getWindowHeight() { return m_windowSize.y; }
    virtual CRect getRect();
    virtual CIntRect getIntRect();
    virtual CIntBox getIntBox();
    // Describes the pixel memory (software back end); the base leaves the
    // description empty.
    virtual void lockSurface(CSurfaceDescription& surface) {}
    virtual void unlockSurface(CSurfaceDescription& surface) {}
    virtual void begin2D() {}
    virtual void setOrtho2D(float width, float height) {}
    virtual void end2D() {}
    virtual bool isIn2DMode() { return false; }
    // Called once per frame around all painting.
    virtual void beginPaint() {}
    virtual void endPaint() {}
    // Ends a frame like endPaint, but a back end that can leaves showing it
    // to the next beginPaint: the driver finishes drawing the frame while
    // the caller does other work meanwhile (the next frame's think). The
    // base shows it at once.
    virtual void endPaintLater() { endPaint(); }

    // --- 3D debug lines
    virtual void debug_BeginLines(const CVector3& colour) {}
    virtual void debug_EndLines() {}
    virtual void debug_Line(const CVector3& from, const CVector3& to) {}
    virtual void debug_NewColor(const CVector3& colour) {}
    virtual void debug_Point(const CVector3& p, float size);
    virtual void debug_Box(const CBox& box);
    virtual void debug_Sphere(const CVector3& centre, float radius);
    virtual void debug_Cylinder(float radius, float height);
    virtual void debug_Capsule(float radius, float height);

    // --- outlines, fills and brush strokes
    virtual void MoveToPoint(float x, float y);
    virtual void LineToPoint(float x, float y);
    virtual CStdBrushes* getStdBrushes() { return nullptr; }
    virtual void drawBrushStamp(const CVector2& point, float value, const TBrushStamp& brush);
    virtual void stampBrush(const CVector2& point, float value, const TBrushStamp& brush);
    virtual void beginStroke(const CVector2& point, float value, const TBrushStamp& brush, TStrokeState& state);
    virtual void strokeTo(const CVector2& point, float value, const TBrushStamp& brush, TStrokeState& state);
    // The thick line of the pen, built from filled quads, joins and ends.
    virtual void PolyLine(const Array<CVector2>& points, bool closed);
    virtual void PolygonPaint(const Array<CVector2>& points);
    // Mode bit 1: the pen's colour and alpha instead of the brush's; thick
    // lines and arcs also set the value 2.
    virtual void PolygonFill(const Array<CVector2>& points, int mode, const DrawInfo& di) {}
    virtual CQelBitmap* CreateCBitmap() { return nullptr; }
    virtual CQelBitmap* createBitmap() { return nullptr; }
    virtual void setDrawMode(int mode) {}

    // --- software-only span and array transfers
    virtual int setPixelSpan(const CVector4* colours, int row, int column, int count, int mode) { return 0; }
    virtual int getPixelSpan(CVector4* out, int row, int column, int count) { return 0; }
    virtual int getPixelSpan(uint8_t* out, int row, int column, int count) { return 0; }
    virtual void getAsArrayVec(Array2D<CVector4>& array) {}
    virtual void getAsArrayVecRect(Array2D<CVector4>& array, const CIntRect& rect) {}
    virtual void setAsArrayVec(const Array2D<CVector4>& array) {}
    virtual void getAsArray(Array2D<float>& array) {}
    virtual void setAsArray(const Array2D<float>& array) {}

    // --- shapes
    virtual void Line(float x1, float y1, float x2, float y2);
    virtual void Line(const CVector2& from, const CVector2& to) { Line(from.x, from.y, to.x, to.y); }
    virtual void RectangleLine(float x1, float y1, float x2, float y2, const DrawInfo& di);
    virtual void Rectangle(float x1, float y1, float x2, float y2, const DrawInfo& di);
    virtual void RectangleFill(float x1, float y1, float x2, float y2, const DrawInfo& di);
    virtual void FrameRect(float x1, float y1, float x2, float y2, const DrawInfo& di);
    virtual void RectangleLine(const CRect& r, const DrawInfo& di) { RectangleLine(r.m_min.x, r.m_min.y, r.m_max.x, r.m_max.y, di); }
    virtual void Rectangle(const CRect& r, const DrawInfo& di) { Rectangle(r.m_min.x, r.m_min.y, r.m_max.x, r.m_max.y, di); }
    virtual void RectangleFill(const CRect& r, const DrawInfo& di) { RectangleFill(r.m_min.x, r.m_min.y, r.m_max.x, r.m_max.y, di); }
    virtual void FrameRect(const CRect& r, const DrawInfo& di) { FrameRect(r.m_min.x, r.m_min.y, r.m_max.x, r.m_max.y, di); }
    virtual void Circle(float cx, float cy, float r, const DrawInfo& di);
    virtual void CircleFill(float cx, float cy, float r, const DrawInfo& di);
    virtual void CircleLine(float cx, float cy, float r, const DrawInfo& di);
    virtual void Ellipse(float x1, float y1, float x2, float y2, const DrawInfo& di);
    virtual void EllipseFill(float x1, float y1, float x2, float y2, const DrawInfo& di);
    virtual void EllipseFillRotate(float x1, float y1, float x2, float y2, float angle, const DrawInfo& di);
    virtual void EllipseLine(float x1, float y1, float x2, float y2, const DrawInfo& di);
    virtual void fill(const CVector4& colour);

    // --- bitmaps
    virtual void Draw(float x, float y, CQelBitmap* bitmap, const DrawInfo& di);
    virtual void DrawSegment(float x, float y, float sx, float sy, float sw, float sh, CQelBitmap* bitmap,
                             const DrawInfo& di) {}
    virtual void DrawRepeat(float x, float y, float w, float h, CQelBitmap* bitmap, const DrawInfo& di);
    virtual void DrawStretch(const CRect& destination, const CRect& source, CQelBitmap* bitmap, const DrawInfo& di) {}
    virtual void drawQuad(const CVector2 corners[4], const CVector4 colours[4], const DrawInfo& di) {}
    virtual void drawTexturedQuad(const CVector2 corners[4], const CVector2 texture[4], CQelBitmap* bitmap,
                                  const DrawInfo& di) {}
    virtual void DrawRotate(const CVector2& origin, const CVector2& xAxis, const CVector2& yAxis,
                            const CValueRect& texture, CQelBitmap* bitmap, const DrawInfo& di) {}
    virtual void DrawRotateSimple(const CRect& destination, const CVector2& pivot, float angle, const CRect& source,
                                  CQelBitmap* bitmap, const DrawInfo& di);
    virtual void drawSprite(const CVector3& position, const CVector2& size, CQelBitmap* bitmap, const DrawInfo& di) {}

    // --- text
    virtual void TextOutXY(float x, float y, const CQelString& text);
    virtual void textOutChars(float x, float y, const char16_t* chars, int count);
    virtual float TextWidth(const CQelString& text);
    virtual float charWidth(char16_t c);
    virtual float TextWidth(const CQelString& text, int count);
    virtual float textWidthOfRange(const char16_t* chars, int count);
    virtual float TextHeight(const CQelString& text);
    virtual float TextHeight();
    virtual int XPosToCurser(const CQelString& text, float x);

    virtual void setPixel(int x, int y, const CVector4& colour) {}
    virtual CVector4 getPixel(int x, int y) { return CVector4(); }
    virtual void translate2D(float x, float y) {}
    // A ninth nested window is not stored; it and its PopWindow are only
    // counted, so pushes and pops stay paired. False when nothing changed.
    virtual bool PushWindow(float left, float top, float right, float bottom);
    virtual bool PopWindow();
    // Where drawing through pixel spans lands: the origin of the innermost
    // stored window and, in canvas pixels, the visible part of the window
    // stack (every window cut by its parents and the canvas). Back ends with
    // a clip of their own cut it further.
    virtual void getSpanWindow(CIVector2& origin, CIntRect& visible);
    virtual void ArcFill(const CVector2& centre, const CVector2& from, const CVector2& to, int mode, const DrawInfo& di);
    virtual void Bezier(const CVector2& p0, const CVector2& p1, const CVector2& p2, const CVector2& p3);

    // --- buffers and modes (back ends)
    virtual void readScreen(CQelBitmap* bitmap) {}
    virtual void clearDepth() {}
    virtual void clearColor() {}
    virtual void clear();
    virtual void setClearColor(const CVector4& colour) {}
    virtual void setColorMask(bool r, bool g, bool b, bool a) {}
    virtual CVector4 readColorBuffer(const CQelString& file, int width, int height) { return CVector4(); }
    virtual CVector4 readDepthBuffer(const CQelString& file, int width, int height, int kind, float scale) { return CVector4(); }
    virtual CVector4 readBufferRegion(const CQelString& file, int width, int height) { return CVector4(); }
    virtual void clearStencil() {}
    virtual void setStencilMask(uint32_t mask) {}
    virtual void setStencilMode(const SStencilMode& mode) {}
    virtual void resetStencilMode();
    virtual int getDepthMode() { return 12; }
    virtual void setDepthMode(int mode) {}
    virtual void setBlendMode(int mode) {}
    virtual void setAlphaTestMode(int mode) {}
    virtual void setAlphaReference(float value) {}
    virtual void setFog(bool on) {}
    virtual void setFogColor(const CVector3& colour) {}
    virtual void setFogRange(float start, float end) {}
    virtual void setFogDensity(float density) {}
    // Whether the linear fog factor the programs read, clamp((z - start) *
    // scale, 0, 1) over the fog range the driver holds, is 0 for every fog
    // depth z up to the given one (whatever the fog mode). False when
    // unknown.
    virtual bool fogFactorIsZeroUpTo(float /*depth*/) { return false; }
    virtual void setLighting(bool on) {}
    virtual void setColorMaterial(bool on) {}
    virtual void setTwoSidedLighting(bool on) {}
    virtual void setLightEnabled(int light, bool on) {}
    // Mode 0 off, 1 directional, 2 point, 3 spot. Answers the mode; the base
    // switches the light on or off.
    virtual int setLightEnabled(int light, int mode)
    {
        setLightEnabled(light, mode != 0);
        return mode;
    }
    virtual void setLightPosition(int light, const CVector4& position) {}
    virtual void setLightDirection(int light, const CVector3& direction) {}
    virtual void setLightSpot(int light, float cutoff, float exponent) {}
    // The light's range and its constant, linear and quadratic attenuation.
    virtual void setLightAttenuation(int light, float range, float constant, float linear, float quadratic) {}
    virtual void setLightAmbient(int light, const CVector4& colour) {}
    virtual void setMaterialAmbient(const CVector4& colour) {}
    virtual void setLightDiffuse(int light, const CVector4& colour) {}
    virtual void setMaterialDiffuse(const CVector4& colour) {}
    virtual void setLightSpecular(int light, const CVector4& colour) {}
    virtual void setMaterialSpecular(const CVector4& colour, float shininess) {}
    virtual void setMaterialEmission(const CVector4& colour) {}
    virtual void updateLights() {}
    virtual void setAmbientLight(const CVector4& colour) {}

    // --- matrix stacks
    virtual const CMatrix& getCurrentTransform() { return m_currentStack->top().matrix; }
    virtual const CMatrix& getModelViewTransform() { return m_modelViewStack.top().matrix; }
    virtual const CMatrix& getProjectionTransform() { return m_projectionStack.top().matrix; }
    // 0 model-view, 1 projection, 2..5 texture units 0..3; any other value is
    // stored and leaves the current stack as it is.
    virtual void setMatrixMode(int mode);
    virtual void setLightViewMatrix(const CMatrix& m) {}
    virtual void loadMatrix(const CMatrix& m);
    virtual void pushMatrix();
    virtual void popMatrix();
    virtual void loadIdentity();
    virtual void translate(const CVector3& v);
    virtual void rotate(const CVector3& angles);
    virtual void rotateInverse(const CVector3& angles);
    virtual void scale(const CVector3& v);
    virtual void multMatrix(const CMatrix& m);
    virtual void frustum(float l, float r, float b, float t, float n, float f);
    virtual void ortho(float l, float r, float b, float t, float n, float f);
    virtual void perspective(float fovy, float aspect, float n, float f);

    // --- textures
    virtual void bindTexture(int unit, CQelBitmap* bitmap) {}
    virtual int getTextureUnitCount() { return 0; }
    virtual void setTexGen(int unit, int mode) {}
    virtual void switchDrawMode(int mode) {}
    virtual void setActiveTextureUnit(int unit) {}
    // The shader program that draws from now on; null: the fixed-function
    // pipeline. The base canvas has none.
    virtual void setProgram(CBaseProgram* program) {}
    // 0 decal, 1 replace, 2 modulate, 3 blend, 4 add, 5 combine.
    virtual void setTextureEnvMode(int unit, int mode) {}
    virtual void setTextureEnvColor(int unit, const CVector4& colour) {}
    virtual void setTextureScale(int unit, float colourScale, float alphaScale) {}
    virtual bool supportsTextureCombine() { return false; }
    // 0 replace, 1 modulate, 2 add, 3 add signed, 4 interpolate, 5 subtract,
    // 6 dot product RGB, 7 dot product RGBA.
    virtual void setCombineMode(int unit, int colourMode, int alphaMode) {}
    virtual void setCombineColor(int unit, int arg0) {}
    virtual void setCombineColor(int unit, int arg0, int arg1) {}
    virtual void setCombineColor(int unit, int arg0, int arg1, int arg2) {}
    virtual void setCombineAlpha(int unit, int arg0) {}
    virtual void setCombineAlpha(int unit, int arg0, int arg1) {}
    virtual void setCombineAlpha(int unit, int arg0, int arg1, int arg2) {}
    virtual bool isTextureResident(CQelBitmap* bitmap) { return false; }
    virtual void flushTextures() {}
    virtual void setClipPlane(int index, const CVector4* plane) {}
    virtual void setCullMode(int mode) {}
    virtual int getCullMode() { return 0; }
    virtual CIntRect getViewport() { return CIntRect(); }
    virtual void setViewport(int x, int y, int w, int h) {}
    virtual void setScissor(int x, int y, int w, int h) {}
    virtual void setPolygonOffset(float factor, float units) {}
    // Polygon offset for filled polygons on or off, with its two values.
    virtual void setPolygonOffset(bool on, float factor, float units) {}

    // --- vertex arrays, buffers and queries
    // Primitive codes: 0 triangles, 1 polygon, 2 triangle strip, 3 triangle
    // fan, 4 quads, 5 quad strip. Index types: 0 8-bit, 1 16-bit, 2 32-bit.
    // Binds one vertex attribute for the next draw: usage 0 position,
    // 1 normal, 2 colour, 3 secondary colour, 4 fog coordinate, 5..8 texture
    // coordinates of units 0..3; format code 0 float, 4 unsigned byte, 7
    // 16-bit integer.
    virtual void setShaderParameter(int usage, int formatCode, int components, int stride, const void* pointer,
                                    int count) {}
    // Makes the description current, resets the vertex arrays and binds every
    // float, unsigned-byte or 16-bit element over the vertex data at base (its stride,
    // base + element offset); count is handed on to setShaderParameter. Other
    // component types are skipped. Draws nothing by itself.
    virtual void drawMesh(CQelVertexDescription* description, const void* base, int count);
    virtual void resetVertexArrays() {}
    // The value every vertex of the next draws reads as the texture
    // coordinates of unit (0..7) while that unit has no array: a per-draw
    // constant for programs (the base keeps nothing).
    virtual void setConstantTexCoord(int unit, float x, float y, float z, float w) {}
    virtual void drawArrays(int primitive, int first, int count) {}
    virtual void setVertexCount(int count) {}
    // Draws count indices of the index type from indices, starting at the
    // index first.
    virtual void drawElements(int primitive, int first, int count, int indexType, const void* indices) {}
    virtual void endVertexArrays() {}
    // Select what the buffer draws use (the base keeps nothing).
    virtual void setVertexDescription(CQelVertexDescription* description) {}
    virtual void setVertexBuffer(CQelVertexBuffer* buffer) {}
    virtual void setIndexBuffer(CQelIndexBuffer* buffer) {}
    // Draw from the selected vertex (and index) buffer laid out by the
    // selected description.
    virtual void drawArraysFromBuffer(int primitive, int first, int count) {}
    virtual void drawElementsFromBuffer(int primitive, int first, int count, int indexType) {}
    // Hands the draws sent so far to the rasteriser (a flush) each time
    // they reach the given number of vertices (indices for indexed draws)
    // since the last hand-over; 0 never. A rasteriser that starts on queued
    // draws only when they are handed over (Mesa's llvmpipe) then rasterises
    // the first part of a pass while the rest is still being sent. The
    // pixels are the same. The base keeps nothing.
    virtual void setFlushAfterVertices(int vertices) {}
    // The back end's objects (the caller takes the first reference); none in
    // the base. Buffers: size in bytes, initial data or null, usage flags
    // (bit 0 dynamic), stream flag.
    virtual CQelVertexDescription* createVertexDescription(int stride, int elementCount) { return nullptr; }
    virtual CQelVertexBuffer* createVertexBuffer(int size, const void* data, int usageFlags, int streamFlag)
    {
        return nullptr;
    }
    virtual CQelIndexBuffer* createIndexBuffer(int size, const void* data, int usageFlags, int streamFlag)
    {
        return nullptr;
    }
    virtual int createQuery() { return 0; }
    virtual void deleteQuery(int query) {}
    virtual void beginQuery(int query) {}
    virtual void endQuery() {}
    virtual bool isQueryResultAvailable() { return true; }
    virtual void getQueryResult(int* out) { if (out) *out = 1; }
    // The same for the query of the id; a canvas without queries answers
    // every query as seen (one sample).
    virtual bool isQueryResultAvailable(int /*query*/) { return true; }
    virtual void getQueryResult(int /*query*/, int* out) { if (out) *out = 1; }

    // --- non-virtual: per-frame effect parameters and conversions
    void raiseBlur(float v) { m_effect[0] = m_effect[0] > v ? m_effect[0] : v; }
    void raiseSecondEffect(float v) { m_effect[1] = m_effect[1] > v ? m_effect[1] : v; }
    void raiseThirdEffect(float v) { m_effect[2] = m_effect[2] > v ? m_effect[2] : v; }
    float takeBlur() { return take(0); }
    float takeSecondEffect() { return take(1); }
    float takeThirdEffect() { return take(2); }
    void setFocusDistance(float d) { m_focusDistance = d; }
    float getFocusDistance() const { return m_focusDistance; }
    void setEffectVector(const CVector3& v) { m_effectVector = v; }
    CVector3 getEffectVector() const { return m_effectVector; }
    void setEffectDirection(const CVector3& v) { m_effectDirection = v; }
    CVector3 getEffectDirection() const { return m_effectDirection; }
    // (x / pixel width x logical width, y / pixel height x logical height).
    CVector2 pixelToCanvas(const CVector2& p);

    bool getTextAntialias() const { return m_textAntialias; }
    void setSnap(bool on) { m_snap = on; }
    bool getSnap() const { return m_snap; }
    // A coordinate on the pixel grid when the snap flag is set.
    float snapX(float x);
    float snapY(float y);
    int getMatrixMode() const { return m_matrixMode; }
    int getWindowIndex() const { return m_windowIndex; }
    const SCanvasWindows& getWindow(int index) const { return m_windows[index]; }
    int getLogicalWidth() const { return m_logicalSize.x; }
    int getLogicalHeight() const { return m_logicalSize.y; }
    void setLogicalSize(const CIVector2& size) { m_logicalSize = size; }
    CBaseLogging* getLogging() const { return m_logging.get(); }
    void setLogging(CBaseLogging* logging) { m_logging = logging; }

protected:
    // Back ends call it from their constructor.
    void createPenAndBrush();
    float take(int i)
    {
        const float v = m_effect[i];
        m_effect[i] = 0.0f;
        return v;
    }
    MatrixStack& stackOf(int mode);

    CQelPen* m_pen = nullptr;
    CQelBrush* m_brush = nullptr;
    CQelFont* m_font = nullptr;
    MatrixStack m_projectionStack;
    MatrixStack m_modelViewStack;
    MatrixStack m_textureStacks[4];
    MatrixStack* m_currentStack = &m_modelViewStack;
    int32_t m_matrixMode = 0;
    SCanvasWindows m_windows[kWindowStackSize];
    int32_t m_windowIndex = -1;
    int32_t m_windowOverflow = 0; // pushes beyond the stack, waiting for their pops
    CVector2 m_penPosition;
    float m_dpi = 96.0f;
    int32_t m_accessCount = 0;
    CIVector2 m_position;
    CIVector2 m_logicalSize{960, 720};
    CIVector2 m_windowSize{960, 720};
    CIVector2 m_pixelSize{960, 720};
    bool m_snap = false;
    bool m_textAntialias = false;
    qel_refptr<CBaseLogging> m_logging;
    qel_refptr<ReferenceQelOB> m_target;
    SCanvasCapabilities m_capabilities;
    float m_effect[3] = {0.0f, 0.0f, 0.0f};
    float m_focusDistance = 5.0f;
    CVector3 m_effectVector{0.0f, 0.0f, 1.0f};
    CVector3 m_effectDirection{0.0f, 0.0f, 1.0f};
};

// The factory of one back end.
class CCanvasCreator : public ReferenceQelOB {
public:
    virtual CQelCanvas* createCanvas() { return nullptr; }
    virtual CQelBitmap* createBitmap() { return nullptr; }
};
