/*
 * Moves a camera along a weighted B-spline curve and decides how far the game's time advances in
 * each frame. start checks the curves and resets the counters; step then counts down the warm-up,
 * adds to m_time and calls updateCamera, which turns the time into a curve parameter and hands
 * position and direction to placeCamera. The evaluator divides by the weight sum without testing
 * it, so it relies on curves that passed isUsable. mouseMovement uses the m_timeScale that step
 * last set.
 */
#include "CameraFlight.h"

#include <cmath>

#include "core/Log.h"

bool SFlightCurve::isUsable() const
{
    // A negative degree is ruled out before the cast: -1 would become the largest size_t, and
    // adding 1 would wrap to 0 and let every point count pass.
    if (!knots || degree < 0 || points.size() < size_t(degree) + 1 || !knots->isDistinctValid())
        return false;
    // For example, 5 points of degree 2 need exactly 8 knots. Passing this also means there are at
    // least two knots for the reads below.
    if (knots->getKnotCount() != int(points.size()) + degree + 1)
        return false;
    for (int i = 0; i < knots->getKnotCount(); ++i) {
        if (!std::isfinite(knots->getKnot(i)) || (i > 0 && knots->getKnot(i) < knots->getKnot(i - 1)))
            return false;
    }
    // Knots that are all equal pass the rising test above but leave no interval to fly along.
    if (!(knots->getKnot(knots->getKnotCount() - 1) > knots->getKnot(0)))
        return false;
    // The negated comparison also rejects a NaN weight. Positive weights keep the evaluator's
    // divisor above zero.
    for (const CVector4& p : points)
        if (!(p.w > 0) || !std::isfinite(p.w) || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    return true;
}

namespace {

// The span of u, or -1 when the curve has no control points for it.
int spanOf(const SFlightCurve& curve, double u)
{
    // The bounds keep the indices span - degree to span inside points: with degree 2, span 4 reads
    // points 2, 3 and 4.
    const int span = curve.knots->findSpan(u).span;
    return span >= curve.degree && span < int(curve.points.size()) ? span : -1;
}

} // namespace

CVector3 CFlightCurveEvaluator::point(const SFlightCurve& curve, double u)
{
    const int p = curve.degree;
    const int span = spanOf(curve, u);
    if (span < 0)
        return CVector3(0, 0, 0);
    if (m_basis.size() < p + 1)
        m_basis.setSize(p + 1);
    curve.knots->basisFunctions(span, u, m_basis, p);
    double ax = 0, ay = 0, az = 0, w = 0;
    for (int i = 0; i <= p; ++i) {
        const CVector4& c = curve.points[size_t(span - p + i)];
        const double nw = m_basis[i] * c.w;
        ax += nw * c.x;
        ay += nw * c.y;
        az += nw * c.z;
        w += nw;
    }
    return CVector3(float(ax / w), float(ay / w), float(az / w));
}

void CFlightCurveEvaluator::pointAndDerivative(const SFlightCurve& curve, double u, CVector3& point,
                                               CVector3& derivative)
{
    const int p = curve.degree;
    // For degree 0 no derivative is requested: n is 0, the second row of sums stays zero and the
    // derivative comes out as (0, 0, 0).
    const int n = p < 1 ? p : 1;
    const int span = spanOf(curve, u);
    if (span < 0) {
        point = derivative = CVector3(0, 0, 0);
        return;
    }
    if (m_derivatives.width() < n + 1 || m_derivatives.height() < p + 1)
        m_derivatives.setSize(n + 1 > m_derivatives.width() ? n + 1 : m_derivatives.width(),
                              p + 1 > m_derivatives.height() ? p + 1 : m_derivatives.height());
    curve.knots->basisFunctionDerivatives(span, u, m_derivatives, n, p);
    double a[2][3] = {}, w[2] = {};
    for (int k = 0; k <= n; ++k)
        for (int i = 0; i <= p; ++i) {
            const CVector4& c = curve.points[size_t(span - p + i)];
            const double nw = m_derivatives.get(k, i) * c.w;
            a[k][0] += nw * c.x;
            a[k][1] += nw * c.y;
            a[k][2] += nw * c.z;
            w[k] += nw;
        }
    const double s[3] = {a[0][0] / w[0], a[0][1] / w[0], a[0][2] / w[0]};
    point = CVector3(float(s[0]), float(s[1]), float(s[2]));
    derivative = CVector3(float((a[1][0] - w[1] * s[0]) / w[0]), float((a[1][1] - w[1] * s[1]) / w[0]),
                          float((a[1][2] - w[1] * s[2]) / w[0]));
}

bool SVideoCaptureState::start()
{
    const bool onPath = m_mode >= 2 && m_mode <= 7;
    if (onPath) {
        const bool look = m_mode == 3 || m_mode == 6;
        // The refusals come before any member is changed, so a refused start leaves the previous
        // state, even a running flight, as it was.
        if (!m_hasPath || !m_path.isUsable() || (look && (!m_hasLookPath || !m_lookPath.isUsable()))) {
            qelLogLine("Camera flight: the curve is missing or has too few points for its degree; not started");
            return false;
        }
        if (!(m_timePerUnit > 0) || !std::isfinite(m_timePerUnit)) {
            qelLogLine("Camera flight: the seconds per curve unit are not a positive number; not started");
            return false;
        }
    }
    if (m_mode != 1 && useEntityAsSource)
        useEntityAsSource(false);
    m_active = true;
    m_frame = 0;
    m_warmup = kWarmupFrames;
    m_time = 0;
    m_frameDue = false;
    return true;
}

void SVideoCaptureState::stop()
{
    // Undoes what start did to the view, judged by the current m_mode, so the mode has to stay the
    // same between start and stop.
    if (m_mode != 1 && useEntityAsSource)
        useEntityAsSource(true);
    m_active = false;
    m_frameDue = false;
}

double SVideoCaptureState::step(double elapsed, double previousFrameTime)
{
    if (!m_active)
        return elapsed;
    if (stepsFixed()) {
        // A real frame of 0.1 s gives a scale of 0.4, one of 0.02 s gives 2. A zero frame time
        // keeps the last scale instead of dividing by zero.
        if (elapsed > 0)
            m_timeScale = float(kStep / elapsed);
        elapsed = kStep;
    }
    // The first 30 steps only count down; the 31st is the first to advance time and makes m_frame
    // 1. Time grows by the previous frame's length, not by the elapsed value returned here.
    if (m_warmup == 0) {
        m_time += float(previousFrameTime);
        ++m_frame;
        m_frameDue = true;
    } else {
        --m_warmup;
    }
    updateCamera();
    return elapsed;
}

double SVideoCaptureState::duration() const
{
    if (!m_hasPath || !m_path.knots)
        return 10000000000.0;
    // With a last knot of 8 and 0.5 s per unit the flight lasts 4 s, and updateCamera maps t = 3
    // back to u = 6.
    return m_path.knots->getLastKnot() * double(m_timePerUnit);
}

void SVideoCaptureState::updateCamera()
{
    const double d = duration();
    double t = m_time;
    if (m_time > d) {
        if (m_loop) {
            // One length is taken off per call, so 4.02 s on a 4 s path becomes 0.02 s. If the
            // rest is still too long, t is held at the end for this frame.
            m_time = float(double(m_time) - d);
            t = m_time > d ? d : m_time;
        } else {
            t = d;
        }
    }
    if (!m_active || m_mode < 2 || m_mode > 7)
        return;
    if (!m_hasPath || !m_path.isUsable() || !(m_timePerUnit > 0))
        return;
    const double u = float(t / double(m_timePerUnit));
    CVector3 s, direction;
    switch (m_mode) {
    case 4:
    case 7:
        s = m_evaluator.point(m_path, u);
        direction = CVector3(m_target.x - s.x, m_target.y - s.y, m_target.z - s.z);
        break;
    case 3:
    case 6: {
        if (!m_hasLookPath || !m_lookPath.isUsable())
            return;
        s = m_evaluator.point(m_path, u);
        const CVector3 q = m_evaluator.point(m_lookPath, u);
        direction = CVector3(q.x - s.x, q.y - s.y, q.z - s.z);
        break;
    }
    default:
        m_evaluator.pointAndDerivative(m_path, u, s, direction);
        break;
    }
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Skips the division for a direction of almost no length, such as a target at the camera's own
    // position; the callback then gets the vector unnormalised.
    if (length >= 0.00001f)
        direction = CVector3(direction.x / length, direction.y / length, direction.z / length);
    if (placeCamera)
        placeCamera(s, direction);
}

CVector3 SVideoCaptureState::mouseMovement(const CVector3& moved)
{
    if (!m_active)
        return moved;
    CVector3 m(moved.x * m_timeScale, moved.y * m_timeScale, moved.z * m_timeScale);
    if (m_mode == 1) {
        // At a scale of 0.4, c is 0.2, so the result is 80% of the last movement and 20% of the
        // new one. Above a scale of 2 the weight would exceed 1, and the scaled movement is used
        // unsmoothed.
        const float c = 0.5f * m_timeScale;
        if (c <= 1.0f)
            m = CVector3((1 - c) * m_smoothed.x + c * m.x, (1 - c) * m_smoothed.y + c * m.y,
                         (1 - c) * m_smoothed.z + c * m.z);
        m_smoothed = m;
    }
    return m;
}
