// The camera flight: its warm-up and frame counting, the fixed step, the
// saved frames, looping, the camera directions of the modes, the refused
// curves, and the rational curve's points and first derivatives against an
// evaluation of the same curve written out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <limits>
#include <vector>

#include "CameraFlight.h"
#include "FrameLog.h"
#include "core/LogCapture.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

namespace {

// A quarter of the unit circle in the x-z plane as a rational quadratic
// Bezier curve (knots 0 0 0 1 1 1, the middle weight sqrt(2) / 2), lifted
// to y = 5, followed by a straight quadratic piece to (-1, 5, 1): two spans,
// parameter 0 .. 2.
SFlightCurve arcAndLine()
{
    SFlightCurve c;
    c.degree = 2;
    const float h = std::sqrt(2.0f) / 2.0f;
    c.points = {CVector4(1, 5, 0, 1), CVector4(1, 5, 1, h), CVector4(0, 5, 1, 1), CVector4(-0.5f, 5, 1, 1),
                CVector4(-1, 5, 1, 1)};
    Array<double> knots(8);
    const double values[8] = {0, 0, 0, 1, 1, 2, 2, 2};
    for (int i = 0; i < 8; ++i)
        knots[i] = values[i];
    c.knots = new KnotVector(knots);
    c.knots->buildDistinct();
    return c;
}

// The first span by hand: Bernstein polynomials of degree 2 weighted.
void byHand(double u, double out[3], double derivative[3])
{
    const double h = std::sqrt(2.0) / 2.0;
    const double p[3][3] = {{1, 5, 0}, {1, 5, 1}, {0, 5, 1}};
    const double w[3] = {1, h, 1};
    const double b[3] = {(1 - u) * (1 - u), 2 * u * (1 - u), u * u};
    const double db[3] = {-2 * (1 - u), 2 - 4 * u, 2 * u};
    double W = 0, dW = 0, A[3] = {}, dA[3] = {};
    for (int i = 0; i < 3; ++i) {
        W += b[i] * w[i];
        dW += db[i] * w[i];
        for (int k = 0; k < 3; ++k) {
            A[k] += b[i] * w[i] * p[i][k];
            dA[k] += db[i] * w[i] * p[i][k];
        }
    }
    for (int k = 0; k < 3; ++k) {
        out[k] = A[k] / W;
        derivative[k] = (dA[k] * W - A[k] * dW) / (W * W);
    }
}

TEST(FlightCurve, PointsAndFirstDerivativesOfTheRationalCurve)
{
    SFlightCurve curve = arcAndLine();
    ASSERT_TRUE(curve.isUsable());
    CFlightCurveEvaluator evaluator;
    for (double u : {0.0, 0.1, 0.25, 0.5, 0.8, 0.999}) {
        double expected[3], slope[3];
        byHand(u, expected, slope);
        CVector3 p, d;
        evaluator.pointAndDerivative(curve, u, p, d);
        const CVector3 q = evaluator.point(curve, u);
        EXPECT_NEAR(p.x, expected[0], 1e-5) << u;
        EXPECT_NEAR(p.y, expected[1], 1e-5) << u;
        EXPECT_NEAR(p.z, expected[2], 1e-5) << u;
        EXPECT_NEAR(q.x, p.x, 1e-6);
        EXPECT_NEAR(q.z, p.z, 1e-6);
        EXPECT_NEAR(d.x, slope[0], 1e-5) << u;
        EXPECT_NEAR(d.y, slope[1], 1e-5) << u;
        EXPECT_NEAR(d.z, slope[2], 1e-5) << u;
        // On the circle.
        EXPECT_NEAR(p.x * p.x + p.z * p.z, 1.0, 1e-5) << u;
    }
    // The second span: the straight piece, its end the curve's end.
    const CVector3 end = evaluator.point(curve, 2.0);
    EXPECT_NEAR(end.x, -1.0f, 1e-6);
    EXPECT_NEAR(end.z, 1.0f, 1e-6);
}

TEST(FlightCurve, CurvesWithTooFewPointsOrBadKnotsAreNotUsable)
{
    SFlightCurve none;
    EXPECT_FALSE(none.isUsable());
    SFlightCurve few = arcAndLine();
    few.points.resize(2);
    EXPECT_FALSE(few.isUsable());
    SFlightCurve weight = arcAndLine();
    weight.points[1].w = 0;
    EXPECT_FALSE(weight.isUsable());
    SFlightCurve flat = arcAndLine();
    flat.knots = new KnotVector(flat.knots->getKnots());
    for (int i = 0; i < flat.knots->getKnotCount(); ++i)
        flat.knots->setKnot(i, 1.0);
    flat.knots->buildDistinct();
    EXPECT_FALSE(flat.isUsable());
    SFlightCurve unbuilt = arcAndLine();
    unbuilt.knots = new KnotVector(unbuilt.knots->getKnots());
    EXPECT_FALSE(unbuilt.isUsable());
}

struct Flight : ::testing::Test {
    void SetUp() override
    {
        flight.useEntityAsSource = [this](bool use) { sources.push_back(use); };
        flight.placeCamera = [this](const CVector3& p, const CVector3& d) {
            placed = p;
            direction = d;
            ++placements;
        };
        flight.m_path = arcAndLine();
        flight.m_hasPath = true;
        flight.m_timePerUnit = 2.0f; // 4 s along the curve
    }
    SVideoCaptureState flight;
    std::vector<bool> sources;
    CVector3 placed, direction;
    int placements = 0;
};

TEST_F(Flight, ThirtyWarmUpFramesThenCountedFramesAtTheFixedStep)
{
    flight.m_mode = 2;
    ASSERT_TRUE(flight.start());
    EXPECT_EQ(sources, std::vector<bool>{false});
    std::vector<int> saved;
    for (int frame = 0; frame < 33; ++frame) {
        // A real frame of 0.08 s becomes 0.04 s, and the mouse runs at
        // half speed to make up for it.
        EXPECT_DOUBLE_EQ(flight.step(0.08, 0.04), 0.04);
        if (flight.saveDue())
            saved.push_back(flight.m_frame);
    }
    EXPECT_FLOAT_EQ(flight.m_timeScale, 0.5f);
    EXPECT_EQ(saved, (std::vector<int>{1, 2, 3}));
    EXPECT_NEAR(flight.m_time, 0.12f, 1e-6);
    EXPECT_EQ(placements, 33);
    flight.stop();
    EXPECT_EQ(sources, (std::vector<bool>{false, true}));
    EXPECT_FALSE(flight.saveDue());
}

TEST_F(Flight, RealTimeModesCountFramesAndSaveNone)
{
    for (int mode : {5, 6, 7}) {
        flight.m_mode = mode;
        flight.m_lookPath = arcAndLine();
        flight.m_hasLookPath = true;
        ASSERT_TRUE(flight.start()) << mode;
        for (int frame = 0; frame < 40; ++frame) {
            EXPECT_DOUBLE_EQ(flight.step(0.07, 0.07), 0.07);
            EXPECT_FALSE(flight.saveDue());
        }
        EXPECT_EQ(flight.m_frame, 10) << mode;
        flight.stop();
    }
}

TEST_F(Flight, WithoutLoopTheCameraStaysAtTheEndWithLoopItWraps)
{
    flight.m_mode = 4;
    flight.m_target = CVector3(0, 5, 0);
    ASSERT_TRUE(flight.start());
    flight.m_time = 100.0f;
    flight.updateCamera();
    EXPECT_NEAR(placed.x, -1.0f, 1e-5);
    EXPECT_NEAR(placed.z, 1.0f, 1e-5);
    EXPECT_FLOAT_EQ(flight.m_time, 100.0f);
    flight.m_loop = true;
    flight.m_time = 5.0f; // one second past the 4 s
    flight.updateCamera();
    EXPECT_FLOAT_EQ(flight.m_time, 1.0f);
    // 1 s is u = 0.5: the middle of the arc, looking at the target.
    EXPECT_NEAR(placed.x, std::sqrt(0.5f), 1e-5);
    EXPECT_NEAR(direction.x, -std::sqrt(0.5f), 1e-5);
    EXPECT_NEAR(direction.z, -std::sqrt(0.5f), 1e-5);
    // Far past the end it wraps by one length a frame.
    flight.m_time = 13.0f;
    flight.updateCamera();
    EXPECT_FLOAT_EQ(flight.m_time, 9.0f);
}

TEST_F(Flight, ATargetOnTheCurveGivesTheZeroDirectionUnchanged)
{
    flight.m_mode = 4;
    flight.m_target = CVector3(1, 5, 0); // the curve's start
    ASSERT_TRUE(flight.start());
    flight.updateCamera();
    EXPECT_FLOAT_EQ(direction.x, 0.0f);
    EXPECT_FLOAT_EQ(direction.y, 0.0f);
    EXPECT_FLOAT_EQ(direction.z, 0.0f);
    // Mode 2 looks along the curve: at the start, towards +z.
    flight.m_mode = 2;
    flight.updateCamera();
    EXPECT_NEAR(direction.z, 1.0f, 1e-5);
}

TEST_F(Flight, BadTimesAndMissingCurvesAreRefused)
{
    testsupport::LogCapture log;
    flight.m_mode = 2;
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
        flight.m_timePerUnit = bad;
        EXPECT_FALSE(flight.start()) << bad;
        EXPECT_FALSE(flight.m_active);
    }
    flight.m_timePerUnit = 2.0f;
    flight.m_mode = 3; // needs the look path too
    EXPECT_FALSE(flight.start());
    flight.m_mode = 2;
    flight.m_path.points.resize(2);
    EXPECT_FALSE(flight.start());
    EXPECT_TRUE(sources.empty());
    EXPECT_TRUE(log.contains("Camera flight: "));
    // Mode 1 needs no curve and leaves the view's source alone.
    flight.m_mode = 1;
    EXPECT_TRUE(flight.start());
    flight.stop();
    EXPECT_TRUE(sources.empty());
}

TEST_F(Flight, TheMouseIsScaledAndInModeOneSmoothed)
{
    EXPECT_FLOAT_EQ(flight.mouseMovement(CVector3(4, 0, 0)).x, 4.0f); // no flight
    flight.m_mode = 1;
    ASSERT_TRUE(flight.start());
    flight.step(0.08, 0.04); // time scale 0.5, c = 0.25
    const CVector3 first = flight.mouseMovement(CVector3(4, 8, 0));
    EXPECT_FLOAT_EQ(first.x, 0.5f);
    EXPECT_FLOAT_EQ(first.y, 1.0f);
    const CVector3 second = flight.mouseMovement(CVector3(4, 8, 0));
    EXPECT_FLOAT_EQ(second.x, 0.75f * 0.5f + 0.25f * 2.0f);
}

TEST(FrameLog, OneFramesPageWithTheMessagesInTheirLines)
{
    testsupport::TempFolder folder;
    const std::string file = folder.path() + "/index.html";
    {
        qel_refptr<CFrameLogFile> log(new CFrameLogFile(fromUtf8(file), 17));
        ASSERT_TRUE(log->isOpen());
        log->addMessage(CQelString(u"New Stage<br>"), 0, 0);
        log->addMessage(CQelString(u"Paint (Sky)<br>"), 0, 0);
        log->finish();
        log->addMessage(CQelString(u"late"), 0, 0); // after the end: dropped
    }
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "<html dir=\"ltr\" xml:lang=\"en\" lang=\"en\" xmlns=\"http://www.w3.org/1999/xhtml\">\n"
              "<head>\n</head>\n<body>\nFrame 17<br>\nNew Stage<br>\nPaint (Sky)<br>\n</body>\n</html>\n");
    qel_refptr<CFrameLogFile> nowhere(new CFrameLogFile(fromUtf8(folder.path() + "/no/such/index.html"), 1));
    EXPECT_FALSE(nowhere->isOpen());
}

} // namespace
