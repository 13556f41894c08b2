// Settings of the brush-stroke painting and the outline builders of the HTML
// renderer and the entity mirror.
#pragma once

#include <cstdint>

#include "canvas/DrawInfo.h"
#include "containers/Array.h"
#include "math/Box.h"
#include "math/Matrix.h"
#include "math/Vector.h"

class CQelBitmap;

// One brush of the stroke painting.
// Shapes: 1 rectangle, 2 ellipse, 3 flat ellipse, 4 narrow ellipse, 5 and 6
// the flat ellipse turned by +45 and -45 degrees, 7 triangle, 8..20 the
// standard brush pictures, 21 the brush's own bitmap.
// Colour jitter: 2..4 hue by 36, 72, 180 degrees; 5..7 saturation and 8..10
// value by 0.1, 0.2, 0.5; 11..13 alpha by 0.1, 0.2, 0.5; others nothing.
struct TBrushStamp {
    int32_t scatterCount = 0;
    float scatterX = 0.0f;
    float scatterY = 0.0f;
    float scatterExponent = 1.0f;
    CQelBitmap* bitmap = nullptr;
    CRect source;
    float width = 1.0f;
    float height = 1.0f;
    DrawInfo drawInfo;
    float spacing = 1.0f;
    float sizeJitter = 0.0f;
    int32_t shape = 1;
    int32_t colorJitter = 0;
};

// The state of one stroke.
struct TStrokeState {
    float carried = 0.0f;
    CVector2 last;
    float lastValue = 0.0f;
};

// Points of an elliptic arc (angles in degrees) or of the whole ellipse;
// with pie, the centre closes the arc. The list is reallocated only when its
// point count changes.
void makeEllipseOutline(Array<CVector2>& list, float x1, float y1, float x2, float y2, float start, float end,
                        bool pie, const CMatrix& m);
// Points of a rounded rectangle: four quarter arcs, or the four corners when
// a radius is below 0.01.
void makeRoundRectOutline(Array<CVector2>& list, float x1, float y1, float x2, float y2, float rx, float ry,
                          const CMatrix& m);
// (x, y) -> (m0 x + m1 y + m3, m4 x + m5 y + m7) for every point.
void transformOutline(Array<CVector2>& list, const CMatrix& m);

// The parameters (t, s) of the intersection p1 + t d1 = p2 + s d2; false when
// the directions are parallel within 1e-6.
bool intersectLines(const CVector2& p1, const CVector2& d1, const CVector2& p2, const CVector2& d2, float& t, float& s);
