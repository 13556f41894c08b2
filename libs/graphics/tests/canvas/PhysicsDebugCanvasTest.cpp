/*
 * Drives the physics debug canvas on top of a recording canvas and checks the debug calls that end
 * up in the journal. The journal keeps growing across figures, so it is cleared before each step
 * whose calls are counted. Matrix calls act on the recording canvas's model view transform, and
 * painting a whole shape has to leave that transform as it was.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "canvas/PhysicsDebugCanvas.h"
#include "canvas/RecordingCanvas.h"
#include "math/Box.h"
#include "math/Matrix.h"
#include "shape/Shape.h"

namespace {

// Counts the calls that begin with the prefix. Searching backwards from position 0 can only match
// at the start, so rfind gives 0 for a match and npos otherwise. A complete call text works as a
// prefix too.
int countOf(const std::vector<std::string>& calls, const std::string& prefix)
{
    int n = 0;
    for (const std::string& c : calls)
        n += c.rfind(prefix, 0) == 0;
    return n;
}

// Each physics figure is the canvas's debug figure of the same kind.
TEST(PhysicsDebugCanvas, FiguresAreTheCanvasDebugFigures)
{
    testsupport::RecordingCanvas canvas;
    CPhysicsDebugCanvas figures(&canvas);
    struct Case {
        const char* name;
        void (*draw)(IQelPHDebugCanvas&);
        // Number of debug_Line calls the figure must produce, for example 12 for the box, one for
        // each edge.
        int lines;
    } cases[] = {
        {"line", [](IQelPHDebugCanvas& f) { f.line(CVector3(0, 0, 0), CVector3(1, 2, 3)); }, 1},
        {"point", [](IQelPHDebugCanvas& f) { f.point(CVector3(1, 1, 1), 0.125f); }, 3},
        {"box", [](IQelPHDebugCanvas& f) { f.box(CBox(-1, -1, -1, 1, 1, 1)); }, 12},
        {"sphere", [](IQelPHDebugCanvas& f) { f.sphere(CVector3(), 2.0f); }, 24},
        {"cylinder", [](IQelPHDebugCanvas& f) { f.cylinder(0.5f, 2.0f); }, 20},
    };
    for (const Case& c : cases) {
        canvas.clearJournal();
        figures.beginLines(CVector3(1, 0, 0));
        c.draw(figures);
        figures.newColour(CVector3(0, 1, 0));
        figures.endLines();
        const std::vector<std::string> calls = canvas.journal().calls("debug_");
        // Stops the test on an empty list, because front and back below may not be called on one.
        ASSERT_FALSE(calls.empty()) << c.name;
        EXPECT_EQ(calls.front(), "debug_BeginLines(1,0,0)") << c.name;
        EXPECT_EQ(countOf(calls, "debug_Line("), c.lines) << c.name;
        EXPECT_EQ(calls[calls.size() - 2], "debug_NewColor(0,1,0)") << c.name;
        EXPECT_EQ(calls.back(), "debug_EndLines()") << c.name;
    }
    canvas.clearJournal();
    // Takes the same arguments as the cylinder above, which gave 20 lines, so anything beyond 20
    // comes from the caps.
    figures.capsule(0.5f, 2.0f);
    EXPECT_GT(countOf(canvas.journal().calls("debug_"), "debug_Line("), 20) << "a cylinder plus its end caps";
    canvas.clearJournal();
    figures.line(CVector3(0, 0, 0), CVector3(1, 2, 3));
    EXPECT_EQ(canvas.journal().calls("debug_"), std::vector<std::string>{"debug_Line(0,0,0,1,2,3)"});
}

TEST(PhysicsDebugCanvas, ShapePaintsInTheGeometryFrameAndRestoresTheMatrix)
{
    testsupport::RecordingCanvas canvas;
    CPhysicsDebugCanvas figures(&canvas);
    const CMatrix before = canvas.getModelViewTransform();

    figures.pushMatrix();
    CMatrix move;
    move.Translation(1.0f, 2.0f, 3.0f);
    figures.multMatrix(move);
    // Element (1, 3) holds the y part of the translation, so the move by (1, 2, 3) adds 2 to it.
    EXPECT_FLOAT_EQ(canvas.getModelViewTransform().get(1, 3), before.get(1, 3) + 2.0f);
    figures.popMatrix();
    EXPECT_FLOAT_EQ(canvas.getModelViewTransform().get(1, 3), before.get(1, 3));

    qel_refptr<CQelPHShape> shape = new CQelPHShape;
    CQelPHGeomBox* box = shape->addBox();
    box->setSize(CVector3(2.0f, 2.0f, 2.0f));
    box->setPosition(CVector3(0.0f, 5.0f, 0.0f));
    shape->forceRebuild();
    CPaintPhysic painter(&figures);
    canvas.clearJournal();
    shape->paint(&painter);
    const std::vector<std::string> calls = canvas.journal().calls("debug_");
    EXPECT_EQ(countOf(calls, "debug_BeginLines(1,0,0)"), 1) << "the geometry in the painter's colour";
    EXPECT_EQ(countOf(calls, "debug_BeginLines(0,0,1)"), 1) << "the water spheres in the water colour";
    // A size of 2 puts the corners at -1 and 1. The box's position of y = 5 does not show up in
    // the recorded points, so they are in the box's own frame.
    EXPECT_EQ(countOf(calls, "debug_Line(-1,-1,-1,1,-1,-1)"), 1) << "the box around its own origin";
    EXPECT_FLOAT_EQ(canvas.getModelViewTransform().get(1, 3), before.get(1, 3));
}

} // namespace
