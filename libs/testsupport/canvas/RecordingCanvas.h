// A canvas back end that draws nothing and writes what it is asked to do
// into a journal (canvas/Journal.h), for tests that check what code paints.
//
//   testsupport::RecordingCanvas canvas;          // 960 x 720, its own journal
//   qel_refptr<CQelBitmap> skin = canvas.CreateCBitmap();   // a CBinBitmap
//   skin->loadFromFile(...);
//   form.paint(&canvas);
//   std::vector<Record> draws = canvas.journal().withBitmap(skin.get());
//   EXPECT_EQ(draws[0].kind, Record::Stretch);
//   EXPECT_EQ(draws[0].info.blendingmode, di_normal().blendingmode);
//
// Recorded: the primitives every back end implements (PolygonFill,
// DrawSegment, DrawStretch, DrawRotate, drawQuad, drawTexturedQuad,
// drawSprite and the three matrices), the 2D operations the base builds from
// them (Draw, DrawRepeat, DrawRotateSimple, text, the four rectangle calls with
// the pen and brush colours, PushWindow and PopWindow) and beginPaint and
// endPaint. Every bitmap draw keeps the bitmap pointer and a copy of its
// DrawInfo. The base operations still run, so a Draw is followed by the
// Segment it is made of, one level deeper (Record::depth). Text is recorded
// once per textOutChars (TextOutXY ends there) with the font's name, size and
// colour; the glyph source then draws as usual (the test font of
// font/FixedTestFont.h draws nothing).
//
// Render state: the state setters the 3D code uses (depth, blending, alpha
// test, lighting and lights, material colours, culling, polygon offset,
// texture binding, the program) are recorded as calls, every call even when
// nothing changes, as name(arguments): "setDepthMode(12)",
// "setPolygonOffset(1,-1,-2)", "bindTexture(0,bitmap)" / "bindTexture(0,none)",
// "setProgram(program)" / "setProgram(none)", "setLightEnabled(3,0)". The
// canvas also keeps the resulting state (state()), answers getDepthMode from
// it and makes real vertex descriptions.
//
// Several doubles may share one journal: pass it to the constructor (the app
// tests write their layers' calls between "begin" and "end").
#pragma once

#include <vector>

#include "canvas/Canvas.h"
#include "canvas/Journal.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "vertex/VertexDescription.h"

namespace testsupport {

// The render state after the recorded calls; a new canvas has the state the
// 3D code expects between frames.
struct RecordedRenderState {
    int depthMode = 12;
    int blendMode = 0;
    int alphaTestMode = 0;
    float alphaReference = 0.0f;
    bool lighting = false;
    int cullMode = 2;
    bool polygonOffset = false;
    float offsetFactor = 0.0f;
    float offsetUnits = 0.0f;
    CBaseProgram* program = nullptr;
    CQelBitmap* textures[8] = {};
    int lights[8] = {};
    CVector4 lightDiffuse[8];
    float spotCutoff[8] = {180, 180, 180, 180, 180, 180, 180, 180};
    float spotExponent[8] = {};
};

class RecordingCanvas : public CQelCanvas {
public:
    explicit RecordingCanvas(int width = 960, int height = 720);
    explicit RecordingCanvas(Journal* shared, int width = 960, int height = 720);

    Journal& journal() { return *m_journal; }
    const Journal& journal() const { return *m_journal; }

    // Shorthands on the journal.
    std::vector<Record> primitives() const { return m_journal->primitives(); }
    std::vector<Record> fills() const { return m_journal->all(Record::Fill); }
    int count(Record::Kind kind) const { return m_journal->count(kind); }
    // Forgets every record so far (the canvas's own clear() clears the screen).
    void clearJournal() { m_journal->clear(); }

    int getWidth() override { return getLogicalWidth(); }
    int getHeight() override { return getLogicalHeight(); }
    // A software bitmap, so tests can load real image files into it.
    CQelBitmap* CreateCBitmap() override;
    CQelBitmap* createBitmap() override { return CreateCBitmap(); }

    void beginPaint() override;
    void endPaint() override;
    void endPaintLater() override;

    void setModelViewMatrix(const CMatrix& m) override;
    void setProjectionMatrix(const CMatrix& m) override;
    void setTextureMatrix(int unit, const CMatrix& m) override;

    void PolygonFill(const Array<CVector2>& points, int mode, const DrawInfo& di) override;
    void DrawSegment(float x, float y, float sx, float sy, float sw, float sh, CQelBitmap* bitmap,
                     const DrawInfo& di) override;
    void DrawStretch(const CRect& destination, const CRect& source, CQelBitmap* bitmap, const DrawInfo& di) override;
    void DrawRotate(const CVector2& origin, const CVector2& xAxis, const CVector2& yAxis, const CValueRect& texture,
                    CQelBitmap* bitmap, const DrawInfo& di) override;
    void drawQuad(const CVector2 corners[4], const CVector4 colours[4], const DrawInfo& di) override;
    void drawTexturedQuad(const CVector2 corners[4], const CVector2 texture[4], CQelBitmap* bitmap,
                          const DrawInfo& di) override;
    void drawSprite(const CVector3& position, const CVector2& size, CQelBitmap* bitmap, const DrawInfo& di) override;

    void Draw(float x, float y, CQelBitmap* bitmap, const DrawInfo& di) override;
    void DrawRepeat(float x, float y, float w, float h, CQelBitmap* bitmap, const DrawInfo& di) override;
    void DrawRotateSimple(const CRect& destination, const CVector2& pivot, float angle, const CRect& source,
                          CQelBitmap* bitmap, const DrawInfo& di) override;
    void textOutChars(float x, float y, const char16_t* chars, int count) override;
    bool PushWindow(float left, float top, float right, float bottom) override;
    bool PopWindow() override;

    using CQelCanvas::FrameRect;
    using CQelCanvas::Rectangle;
    using CQelCanvas::RectangleFill;
    using CQelCanvas::RectangleLine;
    void RectangleLine(float x1, float y1, float x2, float y2, const DrawInfo& di) override;
    void Rectangle(float x1, float y1, float x2, float y2, const DrawInfo& di) override;
    void RectangleFill(float x1, float y1, float x2, float y2, const DrawInfo& di) override;
    void FrameRect(float x1, float y1, float x2, float y2, const DrawInfo& di) override;

    // --- render state (recorded as calls)
    const RecordedRenderState& state() const { return m_state; }
    // Set by tests that run recorded shader code on a real context: the
    // program handed to setProgram is then also made current (use, or
    // GLSLProgram::useNone for none), so its uniforms can be set.
    bool applyPrograms = false;
    // Set by tests that check the order of matrix calls: setMatrixMode,
    // loadIdentity, perspective, pushMatrix, popMatrix, scale, rotate and
    // translate are then recorded as calls too ("setMatrixMode(1)",
    // "perspective(60,1.3333334,0.015625,31.25)", "rotate(x,y,z)", ...)
    // before the base carries them out. Off by default, so the journals of
    // other tests keep their records.
    bool recordMatrixCalls = false;
    void setMatrixMode(int mode) override;
    void loadIdentity() override;
    void perspective(float fovy, float aspect, float n, float f) override;
    void pushMatrix() override;
    void popMatrix() override;
    void scale(const CVector3& v) override;
    void rotate(const CVector3& angles) override;
    void rotateInverse(const CVector3& angles) override;
    void translate(const CVector3& v) override;
    int getDepthMode() override { return m_state.depthMode; }
    void setDepthMode(int mode) override;
    void setBlendMode(int mode) override;
    void setAlphaTestMode(int mode) override;
    void setAlphaReference(float value) override;
    void setLighting(bool on) override;
    void setColorMaterial(bool on) override;
    void setCullMode(int mode) override;
    void setPolygonOffset(float factor, float units) override;
    void setPolygonOffset(bool on, float factor, float units) override;
    void bindTexture(int unit, CQelBitmap* bitmap) override;
    void setProgram(CBaseProgram* program) override;
    void setLightEnabled(int light, bool on) override;
    int setLightEnabled(int light, int mode) override;
    void setLightPosition(int light, const CVector4& position) override;
    void setLightDirection(int light, const CVector3& direction) override;
    void setLightSpot(int light, float cutoff, float exponent) override;
    void setLightAttenuation(int light, float range, float constant, float linear, float quadratic) override;
    void setLightAmbient(int light, const CVector4& colour) override;
    void setLightDiffuse(int light, const CVector4& colour) override;
    void setLightSpecular(int light, const CVector4& colour) override;
    void setMaterialAmbient(const CVector4& colour) override;
    void setMaterialDiffuse(const CVector4& colour) override;
    void setMaterialSpecular(const CVector4& colour, float shininess) override;
    void setMaterialEmission(const CVector4& colour) override;
    void setAmbientLight(const CVector4& colour) override;
    int getTextureUnitCount() override { return 8; }
    // --- 3D debug lines (recorded as calls: "debug_BeginLines(r,g,b)",
    // "debug_EndLines()", "debug_NewColor(r,g,b)", "debug_Line(x,y,z,x,y,z)";
    // the figures the base builds from lines record their lines)
    void debug_BeginLines(const CVector3& colour) override;
    void debug_EndLines() override;
    void debug_NewColor(const CVector3& colour) override;
    void debug_Line(const CVector3& from, const CVector3& to) override;

    // A real, empty description (the caller takes the reference); recorded.
    CQelVertexDescription* createVertexDescription(int stride, int elementCount) override;

    // --- buffer draws, off unless keepBuffers is set: the canvas then makes
    // client-memory vertex and index buffers, remembers what is selected and
    // records every drawElementsFromBuffer as the call
    // "drawElementsFromBuffer(primitive,first,count,indexType)" plus a
    // BufferDraw with the selected description and buffers, so a test can
    // read back the triangles a collection draws (drawnPositions).
    bool keepBuffers = false;
    struct BufferDraw {
        int primitive = 0;
        int first = 0;
        int count = 0;
        int indexType = 0;
        qel_refptr<CQelVertexDescription> description;
        qel_refptr<CQelVertexBuffer> vertices;
        qel_refptr<CQelIndexBuffer> indices;
    };
    const std::vector<BufferDraw>& bufferDraws() const { return m_bufferDraws; }
    // The positions (first three floats of the position element) of the
    // vertices the draw's indices reach, in index order; empty when a buffer
    // or the description is missing or an index lies outside the vertices.
    static std::vector<CVector3> drawnPositions(const BufferDraw& draw);
    CQelVertexBuffer* createVertexBuffer(int size, const void* data, int usageFlags, int streamFlag) override;
    CQelIndexBuffer* createIndexBuffer(int size, const void* data, int usageFlags, int streamFlag) override;
    void setVertexDescription(CQelVertexDescription* description) override;
    void setVertexBuffer(CQelVertexBuffer* buffer) override;
    void setIndexBuffer(CQelIndexBuffer* buffer) override;
    void drawElementsFromBuffer(int primitive, int first, int count, int indexType) override;

private:
    // Appends a record at the current depth; the guard of a call the base
    // carries out further makes the records inside one level deeper.
    Record& record(Record::Kind kind);
    Record& recordDraw(Record::Kind kind, CQelBitmap* bitmap, const DrawInfo& di);
    Record& recordRectangle(Record::Kind kind, float x1, float y1, float x2, float y2, const DrawInfo& di);
    struct Nested {
        explicit Nested(int& depth) : m_depth(depth) { ++m_depth; }
        ~Nested() { --m_depth; }
        int& m_depth;
    };
    // One level deeper while a recorded matrix call runs.
    struct MatrixCall {
        MatrixCall(int& depth, bool on) : m_depth(depth), m_on(on)
        {
            if (m_on)
                ++m_depth;
        }
        ~MatrixCall()
        {
            if (m_on)
                --m_depth;
        }
        int& m_depth;
        bool m_on;
    };

    Journal m_own;
    Journal* m_journal;
    int m_depth = 0;
    RecordedRenderState m_state;
    std::vector<BufferDraw> m_bufferDraws;
    qel_refptr<CQelVertexDescription> m_selectedDescription;
    qel_refptr<CQelVertexBuffer> m_selectedVertices;
    qel_refptr<CQelIndexBuffer> m_selectedIndices;
};

} // namespace testsupport
