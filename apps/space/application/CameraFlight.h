// The camera flight of the game layer: the camera follows a rational
// B-spline curve (NURBS) through the world and, in the capture modes, the
// game advances a fixed 0.04 s a frame and every frame is saved as
// "video<n>.jpg". Nothing in the program starts a flight by itself; a caller
// sets the mode and curves and calls start.
//
// Modes: 0 the camera stays where the game puts it, 1 the player's own view
// with smoothed mouse movement and the HUD, 2 on the path looking along it,
// 3 on the path looking at the look path's point of the same parameter, 4
// on the path looking at the target; 0-4 step 0.04 s and save frames, 5-7
// fly as 2-4 in real time and save nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "containers/Array.h"
#include "containers/Array2D.h"
#include "core/RefPtr.h"
#include "math/Spline.h"
#include "math/Vector.h"

// A curve of the flight: control points (x, y, z and the weight w), a knot
// vector and the degree. Its parameter runs from the first to the last knot.
struct SFlightCurve {
    std::vector<CVector4> points;
    qel_refptr<KnotVector> knots;
    int degree = 2;
    // Enough points for the degree (at least degree + 1), one knot more than
    // points + degree, rising knots with their distinct values built
    // (KnotVector::buildDistinct) and positive finite weights.
    bool isUsable() const;
};

// Evaluates curves with scratch arrays kept between calls (they only grow
// with the degree).
class CFlightCurveEvaluator {
public:
    // The curve's point at u.
    CVector3 point(const SFlightCurve& curve, double u);
    // The point and the first derivative at u (the rational derivative rule:
    // S' = (A' - W' S) / W).
    void pointAndDerivative(const SFlightCurve& curve, double u, CVector3& point, CVector3& derivative);

private:
    Array<double> m_basis;
    Array2D<double> m_derivatives;
};

struct SVideoCaptureState {
    static constexpr double kStep = 0.04;
    static constexpr int32_t kWarmupFrames = 30;

    int32_t m_mode = 1;
    bool m_active = false;
    int32_t m_frame = 0;
    float m_time = 0;
    float m_timePerUnit = 0;
    SFlightCurve m_path;
    SFlightCurve m_lookPath;
    bool m_hasPath = false;
    bool m_hasLookPath = false;
    CVector3 m_target{0, 0, 0};
    float m_timeScale = 1.0f;
    int32_t m_warmup = kWarmupFrames;
    CVector3 m_smoothed{0, 0, 0};
    bool m_frameDue = false;
    bool m_saveFrames = true;
    bool m_loop = false;

    // What the flight moves: whether the view follows the player entity,
    // and the camera placed at a position looking in a direction.
    std::function<void(bool)> useEntityAsSource;
    std::function<void(const CVector3&, const CVector3&)> placeCamera;

    // Starts a flight (30 warm-up frames, frame 0, time 0); outside mode 1
    // the view stops following the player. Refused (false, logged) when a
    // mode on the path has no usable path (or, in modes 3 and 6, look path)
    // or a seconds-per-unit that is not a positive finite number.
    bool start();
    void stop();
    // The real (fixed step) modes.
    bool stepsFixed() const { return m_mode < 5 || m_mode > 7; }
    // One frame of an active flight with the real frame time and the game
    // layer's previous frame time; answers the frame time the game then
    // uses (0.04 s in the fixed-step modes, which set m_timeScale).
    double step(double elapsed, double previousFrameTime);
    // Whether this frame is saved (as m_frame).
    bool saveDue() const { return m_active && stepsFixed() && m_frameDue && m_saveFrames; }
    // The flight's length in seconds (10^10 without a path).
    double duration() const;
    // Places the camera for the current time (modes 2-7 only).
    void updateCamera();
    // The mouse movement of a frame during the flight: scaled by
    // m_timeScale, and smoothed in mode 1.
    CVector3 mouseMovement(const CVector3& moved);

private:
    CFlightCurveEvaluator m_evaluator;
};
