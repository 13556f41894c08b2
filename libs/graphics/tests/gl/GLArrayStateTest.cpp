// The vertex-array state of the OpenGL back end: the process-wide cache of
// buffer bindings and client arrays, draws from client memory and from
// buffers, and the report of OpenGL errors.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "gl/ArrayStateCache.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLErrors.h"
#include "gl/GLTestContext.h"
#include "gl/VBOBuffer.h"
#include "vertex/VertexDescription.h"

using testsupport::GLTest;
using testsupport::kGLTestHeight;
using testsupport::kGLTestWidth;
using orb::gl::GLCallCounter;

namespace {

// Draws small triangles in window pixels and checks them two ways: GLCallCounter shows which
// OpenGL calls a step made, and pixelAt shows which data the draw really used. The canvas holds
// the vertex description, the arrays or buffers and the draw methods, while GLArrayStateCache
// remembers bindings and enabled arrays for the whole process. Several canvases can therefore meet
// in the same state. A test sets the description and its data first, then draws, then reads pixels
// back; counters are restarted between steps so that each expectation covers one step.
qel_refptr<CGLCanvas> makePixelCanvas()
{
    qel_refptr<CGLCanvas> canvas = new CGLCanvas(nullptr);
    canvas->setCanvasSize(kGLTestWidth, kGLTestHeight, kGLTestWidth, kGLTestHeight);
    canvas->setDrawMode(4); // drawable pixels, origin top left
    return canvas;
}

// Position (2 floats) and colour (4 bytes): 12 bytes a vertex.
struct Vertex {
    float x, y;
    uint8_t r, g, b, a;
};

// Has to agree with Vertex by hand: two components at offset 0 for the position, four at offset 8
// for the colour, behind two 4-byte floats. The second argument of setElement picks the array; 2
// is colour, as it is for setArrayPointer.
qel_refptr<CQelVertexDescription> positionColourDescription()
{
    qel_refptr<CQelVertexDescription> d = new CQelVertexDescription(sizeof(Vertex), 2);
    d->setElement(0, 0, 0, 2, 0);
    d->setElement(1, 2, 8, 4, 1);
    d->finish();
    return d;
}

// OpenGL counts rows from the bottom and the canvas from the top, so the row is mirrored: y 0
// reads row kGLTestHeight - 1. Alpha is read but dropped.
std::array<int, 3> pixelAt(int x, int y)
{
    uint8_t p[4] = {};
    glReadPixels(x, kGLTestHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

// Gives the pixel checks their background: a place that no draw touched reads {0, 0, 0}.
void clearBlack()
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Needs no OpenGL context, as it just looks up texts, and so does without the fixture. The texts
// are compared exactly; a change to the wording in glErrorMessage has to be made here as well.
TEST(ReportTexts, EachOpenGLErrorHasItsMessage)
{
    struct Case {
        GLenum error;
        const char16_t* text;
    };
    for (const Case& c : {Case{GL_INVALID_ENUM, u"Ein falscher Aufzaehlungstyp wurde als Parameter definiert."},
                          Case{GL_INVALID_VALUE, u"Ein numerischer Parameter hat einen unzulaesig."},
                          Case{GL_INVALID_OPERATION, u"Die aufgerufene Funktion ist an dieser Stelle nicht zulaessig."},
                          Case{GL_STACK_OVERFLOW, u"Die aufgerufene Funktion wurde zu einem uerlaufen des Stapels fhren."},
                          Case{GL_STACK_UNDERFLOW, u"Es wird versucht, von einem leeren Stapel zu lesen."},
                          Case{GL_OUT_OF_MEMORY, u"Nicht gengend Speicherplatz"},
                          Case{GL_INVALID_FRAMEBUFFER_OPERATION, u"Invalid Framebuffer operation"}, Case{0x1234, u""}})
        EXPECT_TRUE(CQelString(glErrorMessage(c.error)) == CQelString(c.text)) << std::hex << c.error;
}

class GLArrayState : public GLTest {};

TEST_F(GLArrayState, ErrorReportWritesLabelAndMessageOnlyForAnError)
{
    testsupport::LogCapture log;
    EXPECT_FALSE(reportGLError(u"frame"));
    EXPECT_TRUE(log.lines.empty());
    // An unknown capability makes OpenGL record GL_INVALID_ENUM, which the next report must find
    // and log behind its label.
    glEnable(0x1234); // not a capability
    EXPECT_TRUE(reportGLError(u"frame"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "frame: Ein falscher Aufzaehlungstyp wurde als Parameter definiert.");
}

TEST_F(GLArrayState, CacheBindsAndSwitchesOnlyOnChange)
{
    qel_refptr<CGLCanvas> canvas = makePixelCanvas(); // makes the cache
    GLArrayStateCache& cache = GLArrayStateCache::instance();
    GLuint names[2];
    glGenBuffers(2, names);
    GLCallCounter counter;
    // Four requests for two different bindings must give two OpenGL calls.
    cache.bindArrayBuffer(names[0]);
    cache.bindArrayBuffer(names[0]);
    cache.bindElementBuffer(names[1]);
    cache.bindElementBuffer(names[1]);
    EXPECT_EQ(counter.calls("glBindBufferARB"), 2u);
    GLint bound = 0;
    // OpenGL is asked directly, so the cache is not merely compared with its own record.
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), names[0]);

    // Deleting a bound buffer unbinds it in OpenGL; the cache follows.
    cache.forgetBuffer(names[0]);
    // One name is forgotten before the deletion and the other after it. Both orders must leave the
    // cache at 0, the binding OpenGL falls back to when a bound buffer is deleted.
    glDeleteBuffers(2, names);
    cache.forgetBuffer(names[1]);
    EXPECT_EQ(cache.getArrayBuffer(), 0u);
    EXPECT_EQ(cache.getElementBuffer(), 0u);

    cache.setStandardArrays();
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    // GL_TEXTURE_COORD_ARRAY is kept per texture unit, and glIsEnabled answers for the active
    // client unit, so unit 0 is selected first.
    glClientActiveTexture(GL_TEXTURE0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    counter.restart();
    GLArrayStateCache::FlagSet wanted{};
    // The standard arrays are position, normal and unit 0. Position is wanted in both sets and
    // must cause no switch.
    wanted[0] = wanted[1] = wanted[6] = true; // position, colour, unit 1
    cache.applyArrays(wanted);
    // Switched: colour on, normal off, unit 0 off, unit 1 on.
    EXPECT_EQ(counter.calls("glEnableClientState") + counter.calls("glDisableClientState"), 4u);
    counter.restart();
    cache.applyArrays(wanted);
    // Counts every kind of call, so repeating a set may not even change the active texture unit.
    EXPECT_EQ(counter.calls(), 0u);
    // The cache is shared by the process, so the arrays are switched off again instead of being
    // left on for later code.
    cache.applyArrays(GLArrayStateCache::FlagSet{});
}

TEST_F(GLArrayState, RepeatedClientDrawsSendPointersAndSwitchesOnce)
{
    qel_refptr<CGLCanvas> canvas = makePixelCanvas();
    qel_refptr<CQelVertexDescription> description = positionColourDescription();
    // The long side of the triangle runs along x + y = 300. The point (110, 110), with sum 220,
    // lies inside it, and (190, 190), with sum 380, lies outside.
    const Vertex triangle[3] = {{100, 100, 255, 0, 0, 255}, {200, 100, 255, 0, 0, 255}, {100, 200, 255, 0, 0, 255}};
    clearBlack();
    canvas->setClientArrays(description.get(), triangle, sizeof triangle);
    GLCallCounter counter;
    canvas->drawArrays(0, 0, 3);
    EXPECT_EQ(counter.calls("glVertexPointer"), 1u);
    EXPECT_EQ(counter.calls("glColorPointer"), 1u);
    EXPECT_EQ(counter.drawCalls(), 1u);
    counter.restart();
    canvas->drawArrays(0, 0, 3);
    EXPECT_EQ(counter.calls(), 1u); // only the draw
    EXPECT_EQ(pixelAt(110, 110), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixelAt(190, 190), (std::array<int, 3>{0, 0, 0}));

    // A null pointer drops the colour array; the next draw switches it off.
    canvas->setArrayPointer(2, 4, 4, sizeof(Vertex), nullptr, 0);
    counter.restart();
    canvas->drawArrays(0, 0, 3);
    // One call, because position stays on and colour is the only array that changed.
    EXPECT_EQ(counter.calls("glDisableClientState"), 1u);
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));

    // A pointer given while the canvas's pointers are live is sent at once
    // and its array switched on by the next draw.
    glColor4f(0, 0, 0, 1);
    canvas->setArrayPointer(2, 4, 4, sizeof(Vertex), &triangle[0].r, sizeof triangle);
    // Removes the red of the earlier draws. With the current colour set to black, a red pixel can
    // then come only from the colour array.
    clearBlack();
    canvas->drawArrays(0, 0, 3);
    EXPECT_EQ(pixelAt(110, 110), (std::array<int, 3>{255, 0, 0}));
}

// Refusals come in two groups: bad arguments or no buffers at all, then ranges that run past the
// end of real buffers. The counter runs through both, and its total must stay 0 until the two
// valid draws at the end.
TEST_F(GLArrayState, DrawsThatWouldReadOutsideTheirDataDrawNothing)
{
    qel_refptr<CGLCanvas> canvas = makePixelCanvas();
    qel_refptr<CQelVertexDescription> description = positionColourDescription();
    const Vertex triangle[3] = {};
    canvas->setClientArrays(description.get(), triangle, sizeof triangle);
    GLCallCounter counter;
    // The fourth argument is the index type: 1 stands for 16-bit indices, and 3 in the next call
    // is not a type the canvas knows.
    canvas->drawElements(0, 0, 3, 1, nullptr); // no indices
    canvas->drawElements(0, 0, 3, 3, triangle); // no such index type
    canvas->drawArrays(9, 0, 3);               // no such primitive
    canvas->drawArrays(0, -1, 3);
    canvas->drawArraysFromBuffer(0, 0, 3); // no buffer
    canvas->drawElementsFromBuffer(0, 0, 3, 1);
    EXPECT_EQ(counter.drawCalls(), 0u);

    const Vertex quad[4] = {};
    const uint16_t indices[3] = {0, 1, 2};
    // With 12 bytes a vertex, the 48 bytes of quad make four vertices, the limit that the range
    // checks work with.
    qel_refptr<CQelVertexBuffer> buffer = canvas->createVertexBuffer(sizeof quad, quad, 0, 0);
    qel_refptr<CQelIndexBuffer> elements = canvas->createIndexBuffer(sizeof indices, indices, 0, 0);
    canvas->setVertexDescription(description.get());
    canvas->setVertexBuffer(buffer.get());
    canvas->setIndexBuffer(elements.get());
    canvas->drawArraysFromBuffer(0, 2, 3);      // vertices 2..4 of 4
    canvas->drawElementsFromBuffer(0, 1, 3, 1); // indices 1..3 of 3
    EXPECT_EQ(counter.drawCalls(), 0u);
    // The last range that fits: vertices 1 to 3 of 4, and indices 0 to 2 of 3 in the next call. A
    // limit that was one too strict would fail here.
    canvas->drawArraysFromBuffer(0, 1, 3);
    canvas->drawElementsFromBuffer(0, 0, 3, 1);
    EXPECT_EQ(counter.drawCalls(), 2u);
}

TEST_F(GLArrayState, CanvasesSharingTheContextNeverDrawWithEachOthersPointers)
{
    qel_refptr<CGLCanvas> first = makePixelCanvas();
    qel_refptr<CGLCanvas> second = makePixelCanvas();
    qel_refptr<CQelVertexDescription> description = positionColourDescription();
    const Vertex left[3] = {{10, 10, 255, 0, 0, 255}, {110, 10, 255, 0, 0, 255}, {10, 110, 255, 0, 0, 255}};
    std::vector<Vertex> right = {{500, 10, 0, 255, 0, 255}, {600, 10, 0, 255, 0, 255}, {500, 110, 0, 255, 0, 255}};
    first->setClientArrays(description.get(), left, sizeof left);
    first->drawArrays(0, 0, 3);
    // From here on, OpenGL's process-wide pointers are those of the second canvas, and the first
    // has to notice this before its next draw.
    second->setClientArrays(description.get(), right.data(), int(right.size() * sizeof(Vertex)));
    second->drawArrays(0, 0, 3);
    // The vector keeps its size, so its memory stays valid but holds zeros. If the first canvas
    // drew with these pointers, its triangle would collapse to a point and (20, 20) would stay
    // black.
    right.assign(right.size(), Vertex{}); // the second canvas's data is gone
    clearBlack();
    first->drawArrays(0, 0, 3);
    EXPECT_EQ(pixelAt(20, 20), (std::array<int, 3>{255, 0, 0}));
    // This point lay inside the second canvas's triangle, so black shows that none of its old data
    // was drawn.
    EXPECT_EQ(pixelAt(510, 20), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(GLArrayState, IndexedDrawsStartAtTheFirstIndex)
{
    qel_refptr<CGLCanvas> canvas = makePixelCanvas();
    qel_refptr<CQelVertexDescription> description = positionColourDescription();
    const Vertex vertices[6] = {{10, 10, 255, 0, 0, 255},  {60, 10, 255, 0, 0, 255},  {10, 60, 255, 0, 0, 255},
                                {300, 300, 255, 0, 0, 255}, {400, 300, 255, 0, 0, 255}, {300, 400, 255, 0, 0, 255}};
    // Thirteen entries are needed for first index 10 and a count of 3. The entries between the two
    // triangles are 0, so a start taken as 10 bytes, which is entry 5, would draw nothing visible.
    std::vector<uint16_t> indices(13, 0);
    indices[0] = 0, indices[1] = 1, indices[2] = 2;
    indices[10] = 3, indices[11] = 4, indices[12] = 5;
    clearBlack();
    canvas->setClientArrays(description.get(), vertices, sizeof vertices);
    canvas->drawElements(0, 10, 3, 1, indices.data());
    EXPECT_EQ(pixelAt(310, 310)[0], 255);
    // The first three indices name the triangle at this corner; drawing from index 0 by mistake
    // would light it.
    EXPECT_EQ(pixelAt(15, 15)[0], 0);
}

// Each kind of draw counts its vertices (indices) towards the share; the
// draw that reaches it hands the queue over and the count starts again.
// Refused draws count nothing, and setting the share starts the count again.
TEST_F(GLArrayState, DrawsAreHandedToTheRasteriserEachTimeTheirVerticesReachTheShare)
{
    qel_refptr<CGLCanvas> canvas = makePixelCanvas();
    qel_refptr<CQelVertexDescription> description = positionColourDescription();
    const Vertex triangle[3] = {{100, 100, 255, 0, 0, 255}, {200, 100, 255, 0, 0, 255}, {100, 200, 255, 0, 0, 255}};
    const uint16_t indices[3] = {0, 1, 2};
    qel_refptr<CQelVertexBuffer> buffer = canvas->createVertexBuffer(sizeof triangle, triangle, 0, 0);
    qel_refptr<CQelIndexBuffer> elements = canvas->createIndexBuffer(sizeof indices, indices, 0, 0);
    enum Kind { kClient, kClientIndexed, kBuffer, kBufferIndexed, kRefused, kShare };
    // Sets up the data source first and then makes the draw. Client draws get client arrays, and
    // the other kinds, refusals and share changes included, get the buffers, so neighbouring steps
    // often switch the source. The value matters for kShare alone.
    auto step = [&](Kind kind, int value = 0) {
        switch (kind) {
        case kClient:
        case kClientIndexed: canvas->setClientArrays(description.get(), triangle, sizeof triangle); break;
        default:
            canvas->setVertexDescription(description.get());
            canvas->setVertexBuffer(buffer.get());
            canvas->setIndexBuffer(elements.get());
        }
        switch (kind) {
        case kClient: canvas->drawArrays(0, 0, 3); break;
        case kClientIndexed: canvas->drawElements(0, 0, 3, 1, indices); break;
        case kBuffer: canvas->drawArraysFromBuffer(0, 0, 3); break;
        case kBufferIndexed: canvas->drawElementsFromBuffer(0, 0, 3, 1); break;
        case kRefused: canvas->drawArraysFromBuffer(0, 1, 3); break; // vertices 1..3 of 3
        case kShare: canvas->setFlushAfterVertices(value); break;
        }
    };
    struct Step {
        Kind kind;
        int value;
        unsigned flushes; // after the step, since the start
    };
    // Each accepted draw adds 3. With a share of 6, kClient gives 3 and kClientIndexed reaches 6,
    // so flush 1 comes and the count is 0 again. Then kBuffer gives 3, the refused draw leaves it
    // at 3, and kBufferIndexed brings flush 2. The next kClient leaves 3 behind; setting 6 again
    // drops it, so two further draws are needed for flush 3. With a share of 3 every draw flushes.
    const Step steps[] = {
        {kClient, 0, 0},        {kBufferIndexed, 0, 0}, // no share: never
        {kShare, 6, 0},         {kClient, 0, 0},        {kClientIndexed, 0, 1}, {kBuffer, 0, 1},
        {kRefused, 0, 1},       {kBufferIndexed, 0, 2}, {kClient, 0, 2},
        {kShare, 6, 2},         {kClient, 0, 2},        {kClient, 0, 3}, // the count began again
        {kShare, 3, 3},         {kBuffer, 0, 4},        {kClientIndexed, 0, 5},
        {kShare, -5, 5},        {kClient, 0, 5},        {kBufferIndexed, 0, 5},
    };
    clearBlack();
    // Not restarted in the loop, which is why the table holds running totals.
    GLCallCounter counter;
    int index = 0;
    for (const Step& s : steps) {
        step(s.kind, s.value);
        EXPECT_EQ(counter.calls("glFlush"), s.flushes) << "step " << index;
        ++index;
    }
    // The negative share set by the last kShare step is kept as 0, which means no flushing.
    EXPECT_EQ(canvas->getFlushAfterVertices(), 0);
    EXPECT_EQ(pixelAt(110, 110), (std::array<int, 3>{255, 0, 0}));
}

TEST_F(GLArrayState, SwitchingBetweenBufferAndClientDrawsResendsEverything)
{
    qel_refptr<CGLCanvas> canvas = makePixelCanvas();
    // The test counts real buffer bindings, so it makes sense only where the driver offers buffer
    // objects; the type check on the new buffer below confirms that one was made.
    ASSERT_TRUE(canvas->getExtensions().vertexBufferObject);
    qel_refptr<CQelVertexDescription> description = positionColourDescription();
    const Vertex green[3] = {{100, 100, 0, 255, 0, 255}, {200, 100, 0, 255, 0, 255}, {100, 200, 0, 255, 0, 255}};
    const Vertex red[3] = {{300, 100, 255, 0, 0, 255}, {400, 100, 255, 0, 0, 255}, {300, 200, 255, 0, 0, 255}};
    qel_refptr<CQelVertexBuffer> buffer = canvas->createVertexBuffer(sizeof green, green, 0, 0);
    ASSERT_NE(dynamic_cast<CVBOVertexBuffer*>(buffer.get()), nullptr);
    clearBlack();

    canvas->setVertexDescription(description.get());
    canvas->setVertexBuffer(buffer.get());
    GLCallCounter counter;
    canvas->drawArraysFromBuffer(0, 0, 3);
    canvas->drawArraysFromBuffer(0, 0, 3);
    // The second draw from the same buffer sends no pointers again.
    EXPECT_EQ(counter.calls("glVertexPointer"), 1u);
    EXPECT_EQ(canvas->getArrayPointerState(), 2);
    EXPECT_EQ(pixelAt(110, 110), (std::array<int, 3>{0, 255, 0}));

    canvas->setClientArrays(description.get(), red, sizeof red);
    counter.restart();
    // Two things must happen before this draw. Binding buffer 0 comes first, because with a buffer
    // bound OpenGL would take the client address as an offset into it; then the pointers are sent
    // anew.
    canvas->drawArrays(0, 0, 3);
    EXPECT_EQ(counter.calls("glBindBufferARB"), 1u); // back to client memory
    EXPECT_EQ(counter.calls("glVertexPointer"), 1u);
    EXPECT_EQ(GLArrayStateCache::instance().getArrayBuffer(), 0u);
    EXPECT_EQ(pixelAt(310, 110), (std::array<int, 3>{255, 0, 0}));
}

TEST_F(GLArrayState, TheCanvasKeepsItsBuffersAliveAndNewOnesAreRebound)
{
    qel_refptr<CGLCanvas> canvas = makePixelCanvas();
    qel_refptr<CQelVertexDescription> description = positionColourDescription();
    const Vertex green[3] = {{100, 100, 0, 255, 0, 255}, {200, 100, 0, 255, 0, 255}, {100, 200, 0, 255, 0, 255}};
    const Vertex blue[3] = {{100, 100, 0, 0, 255, 255}, {200, 100, 0, 0, 255, 255}, {100, 200, 0, 0, 255, 255}};
    canvas->setVertexDescription(description.get());
    {
        qel_refptr<CQelVertexBuffer> first = canvas->createVertexBuffer(sizeof green, green, 0, 0);
        canvas->setVertexBuffer(first.get());
        canvas->drawArraysFromBuffer(0, 0, 3);
        // Drawing adds no reference of its own, so the count is exactly 2. When the block ends,
        // the canvas's reference is the one left.
        EXPECT_EQ(first->getRefCount(), 2); // the caller's and the canvas's
    }
    // The first buffer lives on as the current one; its replacement (which
    // may well get the same address or buffer name) is set up afresh.
    ASSERT_NE(canvas->getVertexBuffer(), nullptr);
    // Gives up the last reference to the first buffer, so its address and its OpenGL name are free
    // to be used again by the next one.
    canvas->setVertexBuffer(nullptr);
    qel_refptr<CQelVertexBuffer> second = canvas->createVertexBuffer(sizeof blue, blue, 0, 0);
    canvas->setVertexBuffer(second.get());
    // Both buffers cover the same pixels. After the clear, green would mean that the old vertex
    // data was still in use, and black that nothing was drawn.
    clearBlack();
    canvas->drawArraysFromBuffer(0, 0, 3);
    EXPECT_EQ(pixelAt(110, 110), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(GLArrayState, ClientMemoryBuffersDrawLikeBufferObjects)
{
    qel_refptr<CGLCanvas> canvas = makePixelCanvas();
    qel_refptr<CQelVertexDescription> description = positionColourDescription();
    const Vertex quad[4] = {{50, 50, 255, 255, 0, 255}, {150, 50, 255, 255, 0, 255}, {150, 150, 255, 255, 0, 255},
                            {50, 150, 255, 255, 0, 255}};
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    std::array<std::array<int, 3>, 2> seen{};
    // The same quad is drawn from both kinds of buffer, each constructed directly instead of
    // through the canvas, so that the driver's extensions don't decide which class is tested.
    for (int kind = 0; kind < 2; ++kind) {
        qel_refptr<CQelVertexBuffer> vertices;
        qel_refptr<CQelIndexBuffer> elements;
        if (kind == 0) {
            vertices = new CVBOVertexBuffer(sizeof quad, quad, 0, 0);
            elements = new CVBOIndexBuffer(sizeof indices, indices, 0, 0);
        } else {
            vertices = new CNormalVertexBuffer(sizeof quad, quad, 0, 0);
            elements = new CNormalIndexBuffer(sizeof indices, indices, 0, 0);
        }
        clearBlack();
        canvas->setVertexDescription(description.get());
        canvas->setVertexBuffer(vertices.get());
        canvas->setIndexBuffer(elements.get());
        // Starts at index 3, so it uses indices 2, 3, 0: the corners (150, 150), (50, 150) and
        // (50, 50). The point (60, 140) lies in that half, while (140, 60) belongs to the first
        // triangle and must stay black.
        canvas->drawElementsFromBuffer(0, 3, 3, 1); // the second triangle
        seen[kind] = pixelAt(60, 140);
        EXPECT_EQ(pixelAt(140, 60), (std::array<int, 3>{0, 0, 0})) << kind;
        // The canvas holds references too; clearing them lets this round's buffers go before the
        // other kind is made.
        canvas->setVertexBuffer(nullptr);
        canvas->setIndexBuffer(nullptr);
    }
    EXPECT_EQ(seen[0], (std::array<int, 3>{255, 255, 0}));
    EXPECT_EQ(seen[1], seen[0]);
}

// A draw watch hears of every draw the canvas makes, with the call's own
// arguments (an indexed draw: its first index's address), and of no draw the
// canvas refuses; without one the draws go on as before.
TEST_F(GLArrayState, TheDrawWatchHearsEveryDrawTheCanvasMakes)
{
    // Records the calls in order. The index address is stored to be compared and is not read
    // through.
    struct Heard : orb::gl::GLDrawWatch {
        struct Call {
            unsigned mode;
            int first, count;
            unsigned indexType;
            const void* indices;
        };
        std::vector<Call> calls;
        void drawn(unsigned mode, int first, int count, unsigned indexType, const void* indices) override
        {
            calls.push_back({mode, first, count, indexType, indices});
        }
    } heard;
    qel_refptr<CGLCanvas> canvas = makePixelCanvas();
    qel_refptr<CQelVertexDescription> description = positionColourDescription();
    const Vertex quad[4] = {{100, 100, 255, 0, 0, 255}, {200, 100, 255, 0, 0, 255}, {200, 200, 255, 0, 0, 255},
                            {100, 200, 255, 0, 0, 255}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    canvas->setClientArrays(description.get(), quad, sizeof quad);
    // The watch is set by a free function and not on the canvas, and it points at a local object,
    // so it has to be taken away before that object goes out of scope.
    orb::gl::setGLDrawWatch(&heard);
    GLCallCounter counter;
    canvas->drawArrays(0, 1, 3);
    canvas->drawElements(0, 3, 3, 1, indices);
    canvas->drawArrays(9, 0, 3); // no such primitive: refused
    orb::gl::setGLDrawWatch(nullptr);
    // Drawn after the watch was removed: the counter sees this third draw, but the list stays at
    // two entries.
    canvas->drawArrays(0, 0, 3);
    EXPECT_EQ(counter.drawCalls(), 3u);
    ASSERT_EQ(heard.calls.size(), 2u);
    // The watch gets OpenGL's own values, not the canvas's numbers: primitive 0 arrives as
    // GL_TRIANGLES, and index type 1 as GL_UNSIGNED_SHORT. A draw without indices reports type 0.
    EXPECT_EQ(heard.calls[0].mode, unsigned(GL_TRIANGLES));
    EXPECT_EQ(heard.calls[0].first, 1);
    EXPECT_EQ(heard.calls[0].count, 3);
    EXPECT_EQ(heard.calls[0].indexType, 0u);
    EXPECT_EQ(heard.calls[1].count, 3);
    EXPECT_EQ(heard.calls[1].indexType, unsigned(GL_UNSIGNED_SHORT));
    // First index 3 is heard as an address, three 16-bit entries or 6 bytes into the array.
    EXPECT_EQ(heard.calls[1].indices, static_cast<const void*>(indices + 3));
}

} // namespace
