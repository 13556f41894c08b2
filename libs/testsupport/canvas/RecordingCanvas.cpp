/*
 * Turns canvas calls into journal records instead of pixels. Primitives are only recorded, while
 * composite operations are recorded first and then handed to the base class, whose own calls come
 * back through these overrides and land one level deeper. The shared m_depth carries that nesting,
 * and small guard objects raise and restore it. Render-state setters write a call record and, for
 * part of the state, update m_state, which tests can read back. When keepBuffers is set, buffer
 * selections are remembered as well, and a draw captures them so that drawnPositions can later
 * resolve its indices to vertex positions.
 */
#include "canvas/RecordingCanvas.h"

#include "bitmap/QelBitmap.h"
#include "canvas/PenBrush.h"
#include "font/QelFont.h"
#include "gl/VBOBuffer.h"
#include "shader/GLSLProgram.h"
#include "software/BinBitmap.h"
#include "text/TextConvert.h"
#include "vertex/VertexDescription.h"

#include <cstring>
#include <string>

namespace testsupport {

namespace {
CVector4 withAlpha(const CVector3& c, float alpha) { return CVector4(c.x, c.y, c.z, alpha); }
} // namespace

RecordingCanvas::RecordingCanvas(int width, int height) : RecordingCanvas(nullptr, width, height) {}

// A null shared journal selects the canvas's own one. A shared journal is not owned, so it must
// outlive the canvas.
RecordingCanvas::RecordingCanvas(Journal* shared, int width, int height) : m_journal(shared ? shared : &m_own)
{
    createPenAndBrush();
    // getWidth and getHeight answer from this logical size.
    setLogicalSize(CIVector2(width, height));
}

// Returns a newly allocated bitmap, which the caller takes over; createBitmap ends here too.
CQelBitmap* RecordingCanvas::CreateCBitmap() { return new CBinBitmap(); }

// Stamps the current m_depth on the record. The reference points into the journal's vector, so
// callers finish with it before they run base code that may append more records.
Record& RecordingCanvas::record(Record::Kind kind) { return m_journal->add(kind, m_depth); }

// Copies the draw info, so later changes by the caller do not reach the record. The bitmap is kept
// as a plain pointer and must still exist if a test wants to look into it.
Record& RecordingCanvas::recordDraw(Record::Kind kind, CQelBitmap* bitmap, const DrawInfo& di)
{
    Record& r = record(kind);
    r.bitmap = bitmap;
    r.info = di;
    return r;
}

Record& RecordingCanvas::recordRectangle(Record::Kind kind, float x1, float y1, float x2, float y2,
                                         const DrawInfo& di)
{
    Record& r = record(kind);
    r.destination = CRect(x1, y1, x2, y2);
    r.info = di;
    // The colours are read now because the pen and brush can change between calls. Without a pen
    // or brush the field keeps its default value.
    if (m_pen)
        r.pen = withAlpha(m_pen->getColor(), m_pen->getAlpha());
    if (m_brush)
        r.brush = withAlpha(m_brush->getColor(), m_brush->getAlpha());
    return r;
}

void RecordingCanvas::beginPaint() { record(Record::Begin); }

void RecordingCanvas::endPaint() { record(Record::End); }

void RecordingCanvas::endPaintLater() { record(Record::EndLater); }

void RecordingCanvas::setModelViewMatrix(const CMatrix& m) { record(Record::ModelView).matrix = m; }

void RecordingCanvas::setProjectionMatrix(const CMatrix& m) { record(Record::Projection).matrix = m; }

void RecordingCanvas::setTextureMatrix(int unit, const CMatrix& m)
{
    Record& r = record(Record::Texture);
    r.matrix = m;
    r.unit = unit;
}

void RecordingCanvas::PolygonFill(const Array<CVector2>& points, int mode, const DrawInfo& di)
{
    // A polygon fill has no bitmap, so withBitmap never returns it.
    Record& r = recordDraw(Record::Fill, nullptr, di);
    r.points.assign(points.begin(), points.end());
    r.mode = mode;
    if (m_pen)
        r.pen = withAlpha(m_pen->getColor(), m_pen->getAlpha());
    if (m_brush)
        r.brush = withAlpha(m_brush->getColor(), m_brush->getAlpha());
}

void RecordingCanvas::DrawSegment(float x, float y, float sx, float sy, float sw, float sh, CQelBitmap* bitmap,
                                  const DrawInfo& di)
{
    Record& r = recordDraw(Record::Segment, bitmap, di);
    // A segment is copied without scaling, so both rectangles share one size. With x=10, y=20,
    // sx=5, sy=0, sw=30 and sh=40, the destination is (10,20,40,60) and the source (5,0,35,40).
    r.destination = CRect(x, y, x + sw, y + sh);
    r.source = CRect(sx, sy, sx + sw, sy + sh);
}

void RecordingCanvas::DrawStretch(const CRect& destination, const CRect& source, CQelBitmap* bitmap,
                                  const DrawInfo& di)
{
    Record& r = recordDraw(Record::Stretch, bitmap, di);
    r.destination = destination;
    r.source = source;
}

void RecordingCanvas::DrawRotate(const CVector2& origin, const CVector2& xAxis, const CVector2& yAxis,
                                 const CValueRect& texture, CQelBitmap* bitmap, const DrawInfo& di)
{
    Record& r = recordDraw(Record::Rotate, bitmap, di);
    // These are the three vectors as passed; no corners are worked out from them.
    r.points = {origin, xAxis, yAxis};
    r.texture = texture;
}

void RecordingCanvas::drawQuad(const CVector2 corners[4], const CVector4 colours[4], const DrawInfo& di)
{
    Record& r = recordDraw(Record::Quad, nullptr, di);
    r.points.assign(corners, corners + 4);
    // Only the first corner's colour is kept, so a test cannot see a gradient across the quad from
    // this record.
    r.colour = colours[0];
}

void RecordingCanvas::drawTexturedQuad(const CVector2 corners[4], const CVector2 texture[4], CQelBitmap* bitmap,
                                       const DrawInfo& di)
{
    Record& r = recordDraw(Record::TexturedQuad, bitmap, di);
    r.points.assign(corners, corners + 4);
    // Indices 0 to 3 hold the corners and 4 to 7 the texture points, so corner i pairs with
    // points[i + 4].
    r.points.insert(r.points.end(), texture, texture + 4);
}

void RecordingCanvas::drawSprite(const CVector3& position, const CVector2& size, CQelBitmap* bitmap,
                                 const DrawInfo& di)
{
    Record& r = recordDraw(Record::Sprite, bitmap, di);
    r.points = {CVector2(position.x, position.y)};
    // The depth coordinate goes into value because points holds two-dimensional vectors.
    r.value = position.z;
    r.destination = CRect(0.0f, 0.0f, size.x, size.y);
}

void RecordingCanvas::Draw(float x, float y, CQelBitmap* bitmap, const DrawInfo& di)
{
    Record& r = recordDraw(Record::Draw, bitmap, di);
    // A null bitmap counts as zero by zero, so the call is still recorded, with an empty
    // destination at (x, y).
    const float w = bitmap ? static_cast<float>(bitmap->getWidth()) : 0.0f;
    const float h = bitmap ? static_cast<float>(bitmap->getHeight()) : 0.0f;
    r.destination = CRect(x, y, x + w, y + h);
    r.source = CRect(0.0f, 0.0f, w, h);
    // Raises m_depth until the function returns, so whatever the base draws is recorded as a child
    // of this record. It must come after the record is made, or the Draw itself would be one level
    // too deep and outer() would miss it. From here on r may dangle, since the base can append.
    Nested inside(m_depth);
    CQelCanvas::Draw(x, y, bitmap, di);
}

void RecordingCanvas::DrawRepeat(float x, float y, float w, float h, CQelBitmap* bitmap, const DrawInfo& di)
{
    // The destination is the whole area to cover; the single tiles appear as the base's nested
    // records.
    recordDraw(Record::Repeat, bitmap, di).destination = CRect(x, y, x + w, y + h);
    Nested inside(m_depth);
    CQelCanvas::DrawRepeat(x, y, w, h, bitmap, di);
}

void RecordingCanvas::DrawRotateSimple(const CRect& destination, const CVector2& pivot, float angle,
                                       const CRect& source, CQelBitmap* bitmap, const DrawInfo& di)
{
    Record& r = recordDraw(Record::RotateSimple, bitmap, di);
    r.destination = destination;
    r.source = source;
    r.points = {pivot};
    // The angle is stored exactly as passed, with no change of unit.
    r.value = angle;
    Nested inside(m_depth);
    CQelCanvas::DrawRotateSimple(destination, pivot, angle, source, bitmap, di);
}

void RecordingCanvas::textOutChars(float x, float y, const char16_t* chars, int count)
{
    Record& r = record(Record::Text);
    // The record holds the snapped position, while the base call below still receives the original
    // x and y.
    r.points = {CVector2(snapX(x), snapY(y))};
    CQelString text;
    // A null pointer or a count of zero or less leaves the text empty, but the record is made all
    // the same.
    if (chars && count > 0)
        text.assign(chars, count);
    r.text = toUtf8(text);
    // The font's properties are copied at this moment, so changing the font later does not alter
    // the record. With no font set, the name stays empty and the size 0.
    if (m_font) {
        r.font = toUtf8(m_font->getName());
        r.fontSize = m_font->getSize();
        r.colour = withAlpha(m_font->getColor(), m_font->style().alpha);
        r.matrix = m_font->style().matrix;
    }
    Nested inside(m_depth);
    CQelCanvas::textOutChars(x, y, chars, count);
}

bool RecordingCanvas::PushWindow(float left, float top, float right, float bottom)
{
    // The result is known only after the base has run. An index is kept instead of a reference,
    // because any record added in between could move the vector's storage. The new record lands at
    // the old size: with 5 records before the call, it is number 5.
    const size_t index = m_journal->size();
    record(Record::PushWindow).destination = CRect(left, top, right, bottom);
    const bool accepted = CQelCanvas::PushWindow(left, top, right, bottom);
    // Replaces the default of true with the base's answer, so a refused window shows up in the
    // record.
    m_journal->records[index].accepted = accepted;
    return accepted;
}

bool RecordingCanvas::PopWindow()
{
    // Same scheme as in PushWindow: remember the position, run the base, then write the result
    // back.
    const size_t index = m_journal->size();
    record(Record::PopWindow);
    const bool accepted = CQelCanvas::PopWindow();
    m_journal->records[index].accepted = accepted;
    return accepted;
}

void RecordingCanvas::RectangleLine(float x1, float y1, float x2, float y2, const DrawInfo& di)
{
    // The four rectangle calls follow one pattern: record the request with the pen and brush
    // colours, go one level deeper, then let the base break it into simpler calls.
    recordRectangle(Record::RectangleLine, x1, y1, x2, y2, di);
    Nested inside(m_depth);
    CQelCanvas::RectangleLine(x1, y1, x2, y2, di);
}

void RecordingCanvas::Rectangle(float x1, float y1, float x2, float y2, const DrawInfo& di)
{
    recordRectangle(Record::Rectangle, x1, y1, x2, y2, di);
    Nested inside(m_depth);
    CQelCanvas::Rectangle(x1, y1, x2, y2, di);
}

void RecordingCanvas::RectangleFill(float x1, float y1, float x2, float y2, const DrawInfo& di)
{
    recordRectangle(Record::RectangleFill, x1, y1, x2, y2, di);
    Nested inside(m_depth);
    CQelCanvas::RectangleFill(x1, y1, x2, y2, di);
}

void RecordingCanvas::FrameRect(float x1, float y1, float x2, float y2, const DrawInfo& di)
{
    recordRectangle(Record::FrameRect, x1, y1, x2, y2, di);
    Nested inside(m_depth);
    CQelCanvas::FrameRect(x1, y1, x2, y2, di);
}

// ---------------------------------------------------------------------------
// Render state

namespace {

// Matches the eight-element light arrays in RecordedRenderState, so 0 to 7 pass and -1 or 8 do
// not. Setters test it before they index those arrays.
bool lightIndex(int light) { return light >= 0 && light < 8; }

} // namespace

void RecordingCanvas::setMatrixMode(int mode)
{
    // No depth guard follows here, unlike in the other matrix calls, so anything the base recorded
    // would sit at the same depth as this call.
    if (recordMatrixCalls)
        m_journal->call("setMatrixMode", {float(mode)}, m_depth);
    CQelCanvas::setMatrixMode(mode);
}

void RecordingCanvas::loadIdentity()
{
    if (recordMatrixCalls)
        m_journal->call("loadIdentity", {}, m_depth);
    // When matrix calls are recorded, the guard makes matrix records from the base children of
    // this call. When they are not, it leaves the depth alone, so those records stay at the
    // caller's level and outer() still finds them.
    MatrixCall inside(m_depth, recordMatrixCalls);
    CQelCanvas::loadIdentity();
}

void RecordingCanvas::perspective(float fovy, float aspect, float n, float f)
{
    if (recordMatrixCalls)
        m_journal->call("perspective", {fovy, aspect, n, f}, m_depth);
    // The base always runs, whether or not the call was recorded, so the matrices stay correct in
    // both settings.
    MatrixCall inside(m_depth, recordMatrixCalls);
    CQelCanvas::perspective(fovy, aspect, n, f);
}

void RecordingCanvas::pushMatrix()
{
    if (recordMatrixCalls)
        m_journal->call("pushMatrix", {}, m_depth);
    MatrixCall inside(m_depth, recordMatrixCalls);
    CQelCanvas::pushMatrix();
}

void RecordingCanvas::popMatrix()
{
    if (recordMatrixCalls)
        m_journal->call("popMatrix", {}, m_depth);
    MatrixCall inside(m_depth, recordMatrixCalls);
    CQelCanvas::popMatrix();
}

void RecordingCanvas::scale(const CVector3& v)
{
    if (recordMatrixCalls)
        m_journal->call("scale", {v.x, v.y, v.z}, m_depth);
    MatrixCall inside(m_depth, recordMatrixCalls);
    CQelCanvas::scale(v);
}

void RecordingCanvas::rotate(const CVector3& angles)
{
    // The three angles become one call record, written before the base acts on them, so the
    // journal shows the request ahead of its effects.
    if (recordMatrixCalls)
        m_journal->call("rotate", {angles.x, angles.y, angles.z}, m_depth);
    MatrixCall inside(m_depth, recordMatrixCalls);
    CQelCanvas::rotate(angles);
}

void RecordingCanvas::rotateInverse(const CVector3& angles)
{
    if (recordMatrixCalls)
        m_journal->call("rotateInverse", {angles.x, angles.y, angles.z}, m_depth);
    MatrixCall inside(m_depth, recordMatrixCalls);
    CQelCanvas::rotateInverse(angles);
}

void RecordingCanvas::translate(const CVector3& v)
{
    if (recordMatrixCalls)
        m_journal->call("translate", {v.x, v.y, v.z}, m_depth);
    MatrixCall inside(m_depth, recordMatrixCalls);
    CQelCanvas::translate(v);
}

// This and the following state setters do not call the base: they add a call record and store the
// value for state(). The record is added even if the value is unchanged, so tests can count
// redundant calls.
void RecordingCanvas::setDepthMode(int mode)
{
    m_journal->call("setDepthMode", {float(mode)}, m_depth);
    m_state.depthMode = mode;
}

void RecordingCanvas::setBlendMode(int mode)
{
    m_journal->call("setBlendMode", {float(mode)}, m_depth);
    m_state.blendMode = mode;
}

void RecordingCanvas::setAlphaTestMode(int mode)
{
    m_journal->call("setAlphaTestMode", {float(mode)}, m_depth);
    m_state.alphaTestMode = mode;
}

void RecordingCanvas::setAlphaReference(float value)
{
    m_journal->call("setAlphaReference", {value}, m_depth);
    m_state.alphaReference = value;
}

void RecordingCanvas::setLighting(bool on)
{
    m_journal->call("setLighting", {on ? 1.0f : 0.0f}, m_depth);
    m_state.lighting = on;
}

// Recorded only; m_state has no field for it, so tests must look in the journal.
void RecordingCanvas::setColorMaterial(bool on) { m_journal->call("setColorMaterial", {on ? 1.0f : 0.0f}, m_depth); }

void RecordingCanvas::setCullMode(int mode)
{
    m_journal->call("setCullMode", {float(mode)}, m_depth);
    m_state.cullMode = mode;
}

void RecordingCanvas::setPolygonOffset(float factor, float units)
{
    // Derives the switch from the values and forwards, so one call gives one record. Factor -1 and
    // units -2 are written as "setPolygonOffset(1,-1,-2)", and two zeros as
    // "setPolygonOffset(0,0,0)".
    setPolygonOffset(factor != 0.0f || units != 0.0f, factor, units);
}

void RecordingCanvas::setPolygonOffset(bool on, float factor, float units)
{
    m_journal->call("setPolygonOffset", {on ? 1.0f : 0.0f, factor, units}, m_depth);
    m_state.polygonOffset = on;
    m_state.offsetFactor = factor;
    m_state.offsetUnits = units;
}

void RecordingCanvas::bindTexture(int unit, CQelBitmap* bitmap)
{
    // Built by hand rather than through call(), because the second argument is written as a word,
    // not a number. args therefore holds just the unit, and the pointer goes into bitmap.
    Record& r = m_journal->add(Record::Call, m_depth);
    r.text = "bindTexture(" + std::to_string(unit) + (bitmap ? ",bitmap)" : ",none)");
    r.args = {float(unit)};
    r.unit = unit;
    r.bitmap = bitmap;
    // A unit outside 0 to 7 is still recorded but leaves the state untouched, which keeps the
    // write inside the eight-element array.
    if (unit >= 0 && unit < 8)
        m_state.textures[unit] = bitmap;
}

void RecordingCanvas::setProgram(CBaseProgram* program)
{
    Record& r = m_journal->add(Record::Call, m_depth);
    r.text = program ? "setProgram(program)" : "setProgram(none)";
    // The state is updated before the applyPrograms test, so state().program is right even when
    // nothing is made current. It is a plain pointer and does not keep the program alive.
    m_state.program = program;
    if (!applyPrograms)
        return;
    if (program)
        program->use();
    else
        GLSLProgram::useNone();
}

// Maps on to mode 2 and off to mode 0. The conditional is an int, so the call picks the overload
// below instead of calling itself. Switching light 3 off is recorded as "setLightEnabled(3,0)".
void RecordingCanvas::setLightEnabled(int light, bool on) { setLightEnabled(light, on ? 2 : 0); }

int RecordingCanvas::setLightEnabled(int light, int mode)
{
    m_journal->call("setLightEnabled", {float(light), float(mode)}, m_depth);
    // The call is already in the journal here; an index out of range only skips the state and
    // returns 0.
    if (!lightIndex(light))
        return 0;
    m_state.lights[light] = mode;
    return mode;
}

void RecordingCanvas::setLightPosition(int light, const CVector4& p)
{
    // Position, direction, attenuation, ambient and specular are kept in the journal alone; for
    // lights, the state holds the mode, the diffuse colour and the spot values.
    m_journal->call("setLightPosition", {float(light), p.x, p.y, p.z, p.w}, m_depth);
}

void RecordingCanvas::setLightDirection(int light, const CVector3& d)
{
    m_journal->call("setLightDirection", {float(light), d.x, d.y, d.z}, m_depth);
}

void RecordingCanvas::setLightSpot(int light, float cutoff, float exponent)
{
    m_journal->call("setLightSpot", {float(light), cutoff, exponent}, m_depth);
    // Until this is called for a light, its cutoff stays at the initial 180 and its exponent at 0.
    if (!lightIndex(light))
        return;
    m_state.spotCutoff[light] = cutoff;
    m_state.spotExponent[light] = exponent;
}

void RecordingCanvas::setLightAttenuation(int light, float range, float constant, float linear, float quadratic)
{
    m_journal->call("setLightAttenuation", {float(light), range, constant, linear, quadratic}, m_depth);
}

void RecordingCanvas::setLightAmbient(int light, const CVector4& c)
{
    m_journal->call("setLightAmbient", {float(light), c.x, c.y, c.z, c.w}, m_depth);
}

void RecordingCanvas::setLightDiffuse(int light, const CVector4& c)
{
    m_journal->call("setLightDiffuse", {float(light), c.x, c.y, c.z, c.w}, m_depth);
    if (lightIndex(light))
        m_state.lightDiffuse[light] = c;
}

void RecordingCanvas::setLightSpecular(int light, const CVector4& c)
{
    m_journal->call("setLightSpecular", {float(light), c.x, c.y, c.z, c.w}, m_depth);
}

void RecordingCanvas::setMaterialAmbient(const CVector4& c)
{
    m_journal->call("setMaterialAmbient", {c.x, c.y, c.z, c.w}, m_depth);
}

void RecordingCanvas::setMaterialDiffuse(const CVector4& c)
{
    m_journal->call("setMaterialDiffuse", {c.x, c.y, c.z, c.w}, m_depth);
}

void RecordingCanvas::setMaterialSpecular(const CVector4& c, float shininess)
{
    // Shininess follows the four colour components, so it is args[4].
    m_journal->call("setMaterialSpecular", {c.x, c.y, c.z, c.w, shininess}, m_depth);
}

void RecordingCanvas::setMaterialEmission(const CVector4& c)
{
    m_journal->call("setMaterialEmission", {c.x, c.y, c.z, c.w}, m_depth);
}

void RecordingCanvas::setAmbientLight(const CVector4& c)
{
    m_journal->call("setAmbientLight", {c.x, c.y, c.z, c.w}, m_depth);
}

CQelVertexDescription* RecordingCanvas::createVertexDescription(int stride, int elementCount)
{
    m_journal->call("createVertexDescription", {float(stride), float(elementCount)}, m_depth);
    // The description is real, so code under test can fill it in and drawnPositions can read its
    // layout.
    return new CQelVertexDescription(stride, elementCount);
}

void RecordingCanvas::debug_BeginLines(const CVector3& c)
{
    m_journal->call("debug_BeginLines", {c.x, c.y, c.z}, m_depth);
}

void RecordingCanvas::debug_EndLines() { m_journal->call("debug_EndLines", {}, m_depth); }

void RecordingCanvas::debug_NewColor(const CVector3& c) { m_journal->call("debug_NewColor", {c.x, c.y, c.z}, m_depth); }

void RecordingCanvas::debug_Line(const CVector3& a, const CVector3& b)
{
    // args[0] to args[2] are the start point and args[3] to args[5] the end point.
    m_journal->call("debug_Line", {a.x, a.y, a.z, b.x, b.y, b.z}, m_depth);
}

CQelVertexBuffer* RecordingCanvas::createVertexBuffer(int size, const void* data, int usageFlags, int streamFlag)
{
    // With keepBuffers off the result is null, so code under test has to cope with getting no
    // buffer. The index buffer variant behaves the same way.
    return keepBuffers ? new CNormalVertexBuffer(size, data, usageFlags, streamFlag) : nullptr;
}

CQelIndexBuffer* RecordingCanvas::createIndexBuffer(int size, const void* data, int usageFlags, int streamFlag)
{
    return keepBuffers ? new CNormalIndexBuffer(size, data, usageFlags, streamFlag) : nullptr;
}

void RecordingCanvas::setVertexDescription(CQelVertexDescription* description)
{
    // With keepBuffers off the call is ignored and any earlier selection stays in place.
    if (keepBuffers)
        m_selectedDescription = description;
}

void RecordingCanvas::setVertexBuffer(CQelVertexBuffer* buffer)
{
    if (keepBuffers)
        m_selectedVertices = buffer;
}

void RecordingCanvas::setIndexBuffer(CQelIndexBuffer* buffer)
{
    if (keepBuffers)
        m_selectedIndices = buffer;
}

void RecordingCanvas::drawElementsFromBuffer(int primitive, int first, int count, int indexType)
{
    // With the option off, neither a call record nor a BufferDraw is made, so the two lists cannot
    // disagree about which draws were kept.
    if (!keepBuffers)
        return;
    m_journal->call("drawElementsFromBuffer", {float(primitive), float(first), float(count), float(indexType)},
                    m_depth);
    BufferDraw draw;
    draw.primitive = primitive;
    draw.first = first;
    draw.count = count;
    draw.indexType = indexType;
    // The draw takes its own references to the selection, so the objects live on after the code
    // under test releases them or selects others. Their contents are not copied: drawnPositions
    // sees the data as it is when called, not as it was at the draw.
    draw.description = m_selectedDescription;
    draw.vertices = m_selectedVertices;
    draw.indices = m_selectedIndices;
    m_bufferDraws.push_back(draw);
}

std::vector<CVector3> RecordingCanvas::drawnPositions(const BufferDraw& draw)
{
    std::vector<CVector3> out;
    // The cast also yields null for a null pointer or another buffer class, so both cases end in
    // the empty result below.
    auto* vertices = dynamic_cast<CNormalVertexBuffer*>(draw.vertices.get());
    auto* indices = dynamic_cast<CNormalIndexBuffer*>(draw.indices.get());
    const CQelVertexDescription* description = draw.description.get();
    if (!vertices || !indices || !description || description->getPositionElement() < 0)
        return out;
    // Type 0 means one-byte indices, type 1 two-byte, and any other value four-byte.
    const int indexSize = draw.indexType == 0 ? 1 : draw.indexType == 1 ? 2 : 4;
    const int stride = description->getStride();
    const int position = description->getElement(description->getPositionElement()).offset;
    // The three floats of a position take 12 bytes and must fit in one vertex: with stride 32,
    // offset 20 passes and 24 fails. The index range must also lie inside its buffer: first 6 and
    // count 3 with two-byte indices need 18 bytes.
    if (stride <= 0 || position < 0 || position + 12 > stride || draw.first < 0 || draw.count < 0 ||
        int64_t(draw.first + draw.count) * indexSize > indices->getSize())
        return out;
    // Integer division drops a partial vertex at the end, so 100 bytes with stride 32 give 3
    // vertices and index 3 is rejected.
    const int64_t vertexCount = vertices->getSize() / stride;
    for (int i = draw.first; i < draw.first + draw.count; ++i) {
        uint32_t index = 0;
        const uint8_t* at = indices->getData() + int64_t(i) * indexSize;
        if (indexSize == 1)
            index = at[0];
        else if (indexSize == 2) {
            uint16_t value = 0;
            // Copying the bytes avoids reading through a pointer that may not be aligned for the
            // type.
            std::memcpy(&value, at, 2);
            index = value;
        }
        else
            std::memcpy(&index, at, 4);
        // One bad index discards the positions gathered so far, so a test never gets a partial
        // list that looks complete.
        if (int64_t(index) >= vertexCount)
            return {};
        CVector3 p;
        // With stride 32 and position offset 12, index 2 is read from byte 76. Repeated indices
        // give repeated positions, so three entries in a row form a triangle when the draw is a
        // triangle list.
        std::memcpy(&p, vertices->getData() + int64_t(index) * stride + position, sizeof p);
        out.push_back(p);
    }
    return out;
}

} // namespace testsupport
