#include "graphic/ClientGraphicObject.h"

#include <algorithm>
#include <cmath>

#include "canvas/Canvas.h"
#include "player/LocalPlayer.h"

namespace QelGame {

namespace {

// A face as a corner and two edge vectors (a along the first axis, b along
// the second).
struct Face {
    CVector3 origin, a, b;
};

void drawGrid(CQelCanvas* canvas, const Face& face, float lengthA, float lengthB, float spacing)
{
    // Lines across the face at even steps of one axis, parallel to the other,
    // then the same with the axes exchanged.
    for (int axis = 0; axis < 2; ++axis) {
        const float length = axis == 0 ? lengthA : lengthB;
        const CVector3 step = axis == 0 ? face.a : face.b;
        const CVector3 across = axis == 0 ? face.b : face.a;
        const double n = std::round(double(length) / double(spacing));
        if (!(n > 0))
            continue;
        const int count = int(std::min<double>(n, ClientGraphicObject::kMaxGridLines));
        for (int i = 0; i <= count; ++i) {
            const CVector3 from = face.origin + step * (float(i) / float(count));
            canvas->debug_Line(from, from + across);
        }
    }
}

} // namespace

void ClientGraphicObject::Destroy()
{
    qel_refptr<ClientGraphicObject> hold(this);
    if (m_player)
        m_player->removeBox(this);
    // Unlisted for good: the player may end before the last holder.
    m_player = nullptr;
    m_index = -1;
}

void ClientGraphicObject::paint(CQelCanvas* canvas, const CVector3& camera) const
{
    if (!canvas || !m_visible)
        return;
    const float x0 = m_box.m_min.x, y0 = m_box.m_min.y, z0 = m_box.m_min.z;
    const float x1 = m_box.m_max.x, y1 = m_box.m_max.y, z1 = m_box.m_max.z;
    canvas->debug_BeginLines(CVector3(m_colour.x, m_colour.y, m_colour.z));
    // A spacing that gives no grid (none, zero, no number) shows the outline,
    // so the box never vanishes.
    const bool grid = m_gridSpacing > 0 && std::isfinite(m_gridSpacing);
    if (!grid || m_flags != 0)
        canvas->debug_Box(m_box);
    struct Side {
        int flag;
        bool outer;
        Face face;
        float la, lb;
    };
    const float dx = x1 - x0, dy = y1 - y0, dz = z1 - z0;
    const Side sides[6] = {
        {kFaceMaxX, camera.x >= x1, {CVector3(x1, y0, z0), CVector3(0, dy, 0), CVector3(0, 0, dz)}, dy, dz},
        {kFaceMaxZ, camera.z >= z1, {CVector3(x0, y0, z1), CVector3(dx, 0, 0), CVector3(0, dy, 0)}, dx, dy},
        {kFaceMinX, camera.x < x0, {CVector3(x0, y0, z0), CVector3(0, dy, 0), CVector3(0, 0, dz)}, dy, dz},
        {kFaceMinZ, camera.z <= z0, {CVector3(x0, y0, z0), CVector3(dx, 0, 0), CVector3(0, dy, 0)}, dx, dy},
        // The top grid shows whenever the camera is not below the box, so a
        // player standing beside or inside a marked area sees its extent.
        {kFaceTop, camera.y >= y0, {CVector3(x0, y1, z0), CVector3(dx, 0, 0), CVector3(0, 0, dz)}, dx, dz},
        {kFaceBottom, camera.y <= y0, {CVector3(x0, y0, z0), CVector3(dx, 0, 0), CVector3(0, 0, dz)}, dx, dz},
    };
    for (const Side& side : sides) {
        const bool flagged = (m_flags & side.flag) != 0;
        if (m_flags != 0 && !flagged)
            continue;
        if (grid && side.outer)
            drawGrid(canvas, side.face, side.la, side.lb, m_gridSpacing);
        if (flagged) {
            const Face& f = side.face;
            canvas->debug_Line(f.origin, f.origin + f.a + f.b);
            canvas->debug_Line(f.origin + f.a, f.origin + f.b);
        }
    }
    canvas->debug_EndLines();
}

} // namespace QelGame
