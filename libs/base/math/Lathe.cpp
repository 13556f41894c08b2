/*
 * Walks a string of symbols as a turtle and hands strips, polygons and caps to a mesh sink.
 * buildLatheMesh prepares the start state; Turtle::execute then changes state, matrix or ring
 * buffer symbol by symbol, and a forward step joins a new ring to the previous one. Points are
 * stored already transformed, so the matrix has to move before a ring is emitted. Ring shapes come
 * from static profile tables filled on first use, boxes from a static table that the next box
 * overwrites, so a sink must copy what it wants to keep. CLatheTriangleCollector is one such sink
 * and yields plain triangles.
 */
#include "math/Lathe.h"

#include <algorithm>
#include <cmath>

namespace {

// One row per profile. A profile of n segments is read up to point n + 1, so the largest n of 8
// uses points 0 to 9 of the 11 columns.
struct ProfileTables {
    float x[kLatheProfileCount][kLatheProfilePoints] = {};
    float y[kLatheProfileCount][kLatheProfilePoints] = {};
    float nx[kLatheProfileCount][kLatheProfilePoints] = {};
    float ny[kLatheProfileCount][kLatheProfilePoints] = {};
    // Profiles 0 to 5 are circles of 3 to 8 segments, 6 to 12 chamfered squares of 8, 13 the box
    // (no segments), 14 the ribbon and 15 the V.
    int segments[kLatheProfileCount] = {3, 4, 5, 6, 7, 8, 8, 8, 8, 8, 8, 8, 8, 0, 1, 2};
    bool filled = false;
};

ProfileTables& tables()
{
    static ProfileTables t;
    return t;
}

// Fills the tables on first use. initLatheProfiles and setChamferedSquareProfile must go through
// tables() instead: filled is still false while they run, so calling this from there would recurse
// without end.
const ProfileTables& readyTables()
{
    ProfileTables& t = tables();
    if (!t.filled)
        initLatheProfiles();
    return t;
}

// Cap index lists of 'l' and 'L'.
constexpr int kCapReverse[12] = {20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0, 0};
constexpr int kCapForward[11] = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20};

// Texture coordinates are written once and kept; emitLatheBox rewrites positions and normals for
// every box and leaves u and v alone. The one table is shared by all callers.
S3DPoint* boxTable()
{
    static S3DPoint box[24] = {};
    static bool ready = false;
    if (!ready) {
        // Texture coordinates of the four corners: faces 1, 3, 5 and 2, 4, 6.
        const float odd[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const float even[4][2] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
        for (int f = 0; f < 6; ++f)
            for (int k = 0; k < 4; ++k) {
                const float(*uv)[2] = (f % 2 == 0) ? odd : even;
                box[f * 4 + k].u = uv[k][0];
                box[f * 4 + k].v = uv[k][1];
            }
        ready = true;
    }
    return box;
}

void setPoint(S3DPoint& p, float x, float y, float z, float nx, float ny, float nz)
{
    p.x = x;
    p.y = y;
    p.z = z;
    p.nx = nx;
    p.ny = ny;
    p.nz = nz;
}

// Works in place, so a point may pass through here only once after its local position and normal
// are set; a second pass would apply the matrix twice.
void transform(S3DPoint& p, CMatrixCallSink& engine)
{
    engine.transformPoint(&p);
    engine.transformNormalInverse(&p);
}

} // namespace

// ---------------------------------------------------------------------------

bool CMatrixStackCalls::pushMatrix()
{
    // push() gives no result here, so the depth tells whether a matrix was saved. On false the
    // caller must not pop, or it would remove somebody else's entry.
    const int before = m_stack.getDepth();
    m_stack.push();
    return m_stack.getDepth() != before;
}

void CMatrixStackCalls::transformPoint(S3DPoint* p)
{
    p->setPosition(m_stack.top().matrix.TransformP(p->position()));
}

// Multiplies the normal as a row vector by the inverse, leaving out the translation. The result is
// not normalised: under a scale of 2 along x, the normal (1, 0, 0) becomes (0.5, 0, 0).
void CMatrixStackCalls::transformNormalInverse(S3DPoint* p)
{
    const float* i = m_stack.getInverse().m;
    // Copies, because the three sums below overwrite the components they read.
    const float x = p->nx, y = p->ny, z = p->nz;
    p->nx = i[0] * x + i[4] * y + i[8] * z;
    p->ny = i[1] * x + i[5] * y + i[9] * z;
    p->nz = i[2] * x + i[6] * y + i[10] * z;
}

// ---------------------------------------------------------------------------

void CLatheTriangleCollector::fan(const std::vector<S3DPoint>& points, int colour)
{
    // n points give n - 2 triangles around points[0]; fewer than three give none. The fan covers
    // the outline properly only if the polygon is convex as seen from that point.
    for (size_t k = 2; k < points.size(); ++k)
        triangles.push_back(Triangle{{points[0], points[k - 1], points[k]}, colour});
}

void CLatheTriangleCollector::addPoints(std::span<const S3DPoint> points, int first, int count, int mode, int colour)
{
    // The sum is formed in size_t so that a large first and count cannot overflow int. A bad range
    // drops the whole primitive and counts as one refusal.
    if (first < 0 || count < 0 || static_cast<size_t>(first) + static_cast<size_t>(count) > points.size()) {
        ++refusedIndices;
        return;
    }
    if (mode == kLatheStrip) {
        // Alternate the winding so every triangle of the strip faces one way.
        for (int k = 2; k < count; ++k) {
            // Points 0 to 3 give the triangles (0, 1, 2) and (2, 1, 3): the swap on odd k undoes
            // the flip that a strip makes at every step.
            const S3DPoint& a = points[static_cast<size_t>(first + k - 2)];
            const S3DPoint& b = points[static_cast<size_t>(first + k - 1)];
            const S3DPoint& c = points[static_cast<size_t>(first + k)];
            if (k % 2 == 0)
                triangles.push_back(Triangle{{a, b, c}, colour});
            else
                triangles.push_back(Triangle{{b, a, c}, colour});
        }
        return;
    }
    fan(std::vector<S3DPoint>(points.begin() + first, points.begin() + first + count), colour);
}

void CLatheTriangleCollector::addIndexedPoints(std::span<const S3DPoint> points, int flag, std::span<const int> indices,
                                               int count, int /*first*/, int colour, int /*vertexMode*/)
{
    std::vector<S3DPoint> polygon;
    int last = -1;
    for (int index : indices) {
        // The limit applies to the index before flag is added and is no error: it cuts the fixed
        // cap lists down to the current profile. With 8 segments count is 16, so 20, 18 and 16 are
        // skipped and 14 down to 0 remain, eight points and six triangles.
        if (index >= count)
            continue;
        const int at = flag + index;
        if (index < 0 || at < 0 || static_cast<size_t>(at) >= points.size()) {
            ++refusedIndices;
            continue;
        }
        // Drops a repeat of the point just added, such as the double 0 that ends kCapReverse,
        // which would otherwise add a triangle without area.
        if (at == last)
            continue;
        polygon.push_back(points[static_cast<size_t>(at)]);
        last = at;
    }
    fan(polygon, colour);
}

// ---------------------------------------------------------------------------

void setChamferedSquareProfile(int profile, float x)
{
    if (profile < 0 || profile >= kLatheProfileCount)
        return;
    ProfileTables& t = tables();
    // x is the part of the half side that is cut off: 0.75 leaves c = 0.25, so the top side runs
    // from (-0.25, 1) to (0.25, 1) and the chamfer goes on to (1, 0.25). Entries 8 to 10 repeat 0
    // to 2 to close the outline.
    const float c = 1.0f - x;
    const float pts[11][2] = {{-c, 1}, {c, 1}, {1, c}, {1, -c}, {c, -1}, {-c, -1},
                              {-1, -c}, {-1, c}, {-c, 1}, {c, 1}, {1, c}};
    // Both ends of a straight side share its normal, so the sides shade flat and the chamfers
    // blend from one side's normal to the next.
    const float normals[11][2] = {{0, 1}, {0, 1}, {1, 0}, {1, 0}, {0, -1}, {0, -1},
                                  {-1, 0}, {-1, 0}, {0, 1}, {0, 1}, {1, 0}};
    for (int i = 0; i < 11; ++i) {
        t.x[profile][i] = pts[i][0];
        t.y[profile][i] = pts[i][1];
        t.nx[profile][i] = normals[i][0];
        t.ny[profile][i] = normals[i][1];
    }
}

void initLatheProfiles()
{
    ProfileTables& t = tables();
    for (int p = 0; p <= 5; ++p) {
        const int n = t.segments[p];
        // Point n repeats point 0 to close the circle, and point n + 1 repeats point 1, because a
        // strip that starts at ring entry 1 reads one point further on the even entries. On the
        // unit circle the normal equals the position.
        for (int i = 0; i <= n + 1; ++i) {
            const double a = 2.0 * 3.14159265358979323846 * i / n;
            t.x[p][i] = t.nx[p][i] = static_cast<float>(std::cos(a));
            t.y[p][i] = t.ny[p][i] = static_cast<float>(std::sin(a));
        }
    }
    const float ribbon[4] = {1, -1, 1, -1};
    for (int i = 0; i < 4; ++i) {
        t.x[14][i] = ribbon[i];
        t.y[14][i] = 0;
        t.nx[14][i] = 0;
        t.ny[14][i] = 1;
    }
    const float vx[3] = {1, 0, -1}, vy[3] = {1, 0, 1}, vnx[3] = {1, 0, 1}, vny[3] = {1, 1, -1};
    for (int i = 0; i < 6; ++i) {
        t.x[15][i] = vx[i % 3];
        t.y[15][i] = vy[i % 3];
        t.nx[15][i] = vnx[i % 3];
        t.ny[15][i] = vny[i % 3];
    }
    setChamferedSquareProfile(6, 0.75f);
    // Profiles 7 to 12 halve the chamfer each time: 0.5, 0.25, 0.125 and so on down to 0.015625,
    // ever closer to a plain square. Calling this function again puts these values back over any
    // set by hand.
    for (int k = 0; k <= 5; ++k)
        setChamferedSquareProfile(7 + k, 0.5f / static_cast<float>(1 << k));
    t.filled = true;
}

int getLatheProfileSegments(int profile)
{
    if (profile < 0 || profile >= kLatheProfileCount)
        return -1;
    return readyTables().segments[profile];
}

void getLatheProfilePoint(int profile, int i, float& x, float& y, float& nx, float& ny)
{
    // Cleared first, so a refused profile or index gives zeros instead of leaving the outputs
    // unset.
    x = y = nx = ny = 0.0f;
    if (profile < 0 || profile >= kLatheProfileCount || i < 0 || i >= kLatheProfilePoints)
        return;
    const ProfileTables& t = readyTables();
    x = t.x[profile][i];
    y = t.y[profile][i];
    nx = t.nx[profile][i];
    ny = t.ny[profile][i];
}

// Two rings share the buffer, one on the even and one on the odd entries, so that consecutive
// entries form a strip between them. Writing one parity leaves the other ring untouched. With n =
// 8 and parity 1 the last entry written is 1 + 2 * 9 = 19, within the 21.
void emitLatheRing(S3DPoint* ring, CMatrixCallSink& engine, int parity, const LatheTurtleState& state)
{
    const ProfileTables& t = readyTables();
    const int profile = std::clamp(state.profile, 0, kLatheProfileCount - 1);
    const int n = t.segments[profile];
    const float r = state.radius;
    const float rx = state.radius * state.widthFactor;
    for (int i = 0; i <= n + 1; ++i) {
        const int at = parity + 2 * i;
        if (at < 0 || at >= kLatheRingSize || i >= kLatheProfilePoints)
            break;
        S3DPoint& p = ring[at];
        p.x = rx * t.x[profile][i];
        p.y = r * t.y[profile][i];
        p.z = 0.0f;
        if (rx == r) {
            p.nx = t.nx[profile][i];
            p.ny = t.ny[profile][i];
            p.nz = 0.0f;
        } else {
            // A cross-section stretched by (rx, r) has its normals scaled by
            // the inverse stretch, i.e. by (r, rx) before normalising.
            CVector3 normal(r * t.nx[profile][i], rx * t.ny[profile][i], 0.0f);
            normal.normalize();
            p.setNormal(normal);
        }
        // u runs along the path and v once around the outline, reaching 1 at point n. Point n + 1
        // goes slightly past 1, so the texture continues over the seam instead of jumping back to
        // 0.
        p.u = state.textureDistance;
        p.v = n > 0 ? static_cast<float>(i) / static_cast<float>(n) : 0.0f;
        p.w = 0.0f;
        p.word = 0;
        p.value = 0;
        transform(p, engine);
    }
}

// The half size b holds along z too, so the box is a cube whatever the step length. With a = -2
// and b = 1 it spans z from -3 to -1 before the transform.
void emitLatheBox(float a, float b, CMatrixCallSink& engine)
{
    S3DPoint* box = boxTable();
    const float p = b, m = -b, z1 = a + b, z0 = a - b;
    struct Face {
        float pos[4][3];
        float normal[3];
    };
    // The normals agree with the winding: the end faces look away from the box.
    const Face faces[6] = {
        {{{m, m, z1}, {p, m, z1}, {p, p, z1}, {m, p, z1}}, {0, 0, 1}},
        {{{p, p, z0}, {p, m, z0}, {m, m, z0}, {m, p, z0}}, {0, 0, -1}},
        {{{p, m, z0}, {p, p, z0}, {p, p, z1}, {p, m, z1}}, {1, 0, 0}},
        {{{m, p, z1}, {m, p, z0}, {m, m, z0}, {m, m, z1}}, {-1, 0, 0}},
        {{{m, p, z0}, {m, p, z1}, {p, p, z1}, {p, p, z0}}, {0, 1, 0}},
        {{{p, m, z1}, {m, m, z1}, {m, m, z0}, {p, m, z0}}, {0, -1, 0}},
    };
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k) {
            S3DPoint& q = box[f * 4 + k];
            // Sets position and normal afresh before transforming, since the table still holds the
            // transformed points of the previous box.
            setPoint(q, faces[f].pos[k][0], faces[f].pos[k][1], faces[f].pos[k][2], faces[f].normal[0],
                     faces[f].normal[1], faces[f].normal[2]);
            transform(q, engine);
        }
}

std::span<const S3DPoint> getLatheBoxTable() { return std::span<const S3DPoint>(boxTable(), 24); }

// ---------------------------------------------------------------------------

namespace {

// Interpreter for one run. The ring buffer, the state's stripParity and the matrix belong
// together: stripParity true means the latest ring lies on the even entries and the next one goes
// to the odd ones. Branches save and restore all three as a unit.
class Turtle {
public:
    Turtle(CMatrixCallSink& engine, LatheMeshSink& sink, int colourCount)
        : m_engine(engine), m_sink(sink), m_colourCount(colourCount)
    {
    }

    void run(const Array<LatheSymbol>& symbols, int count, const LatheTurtleState& start)
    {
        m_basePushed = m_engine.pushMatrix();
        m_engine.loadIdentity();
        s = start;
        // Gives the first step a previous ring to start from; parity 0 matches the initial
        // stripParity of true.
        emitLatheRing(m_ring, m_engine, 0, s);
        for (int k = 0; k < count; ++k)
            execute(symbols[k]);
        // Branches left open give their matrices back before the turtle's own.
        while (m_depth > 0)
            closeBranch();
        // Pops only what was really pushed, after the open branches have returned theirs, so the
        // pops mirror the pushes.
        if (m_basePushed)
            m_engine.popMatrix();
        m_polygon.clear();
    }

private:
    void execute(const LatheSymbol& symbol)
    {
        const bool has = symbol.hasParameter;
        auto L = [&](float fallback) { return has ? symbol.parameter : fallback; };
        switch (static_cast<char>(symbol.character & 0xFF)) {
        case 'F': {
            // Texture distance and matrix advance before segment(), because the new ring takes
            // both its u and its place from them.
            s.textureDistance += s.textureStep;
            const float l = L(s.step);
            m_engine.translate(0, 0, l);
            segment(l, false);
            break;
        }
        case 'Z': {
            s.textureDistance += s.textureStep * 0.5f;
            const float l = L(s.step);
            m_engine.translate(0, 0, l * 0.5f);
            segment(l, true);
            break;
        }
        case 'f':
            s.textureDistance += s.textureStep;
            // Moves without touching the rings, so a following 'F' would stretch a tube from the
            // old place. An 'R' in between rewrites the latest ring at the new one.
            m_engine.translate(0, 0, L(s.step));
            break;
        case 'z':
            s.textureDistance += s.textureStep * 0.5f;
            m_engine.translate(0, 0, L(s.step) * 0.5f);
            break;
        case '+': m_engine.rotate(0, L(s.angle), 0); break;
        case '-': m_engine.rotate(0, -L(s.angle), 0); break;
        case '&': m_engine.rotate(L(s.angle), 0, 0); break;
        case '^': m_engine.rotate(-L(s.angle), 0, 0); break;
        case '<': m_engine.rotate(0, 0, L(s.angle)); break;
        case '>': m_engine.rotate(0, 0, -L(s.angle)); break;
        case '|': m_engine.rotate(0, 180, 0); break;
        case '%': m_engine.rotate(0, 0, 180); break;
        case '!': s.radius /= L(1.4f); break;
        case '?': s.radius *= L(1.4f); break;
        case '"': s.step *= L(1.1f); break;
        case '\'': s.step /= L(1.1f); break;
        case ';': s.angle *= L(1.1f); break;
        case ':': s.angle /= L(1.1f); break;
        case 'T': s.textureStep *= L(1.1f); break;
        case 't': s.textureStep /= L(1.1f); break;
        case 'S': s.widthFactor *= L(1.1f); break;
        case 's': s.widthFactor /= L(1.1f); break;
        case 'C': {
            // Truncated toward zero, at least 0 (NaN too).
            const float p = symbol.parameter;
            // Capping at 1e9 keeps the conversion to int in range. With four colours, a parameter
            // of 2.9 gives 2 and 9 gives 3; without a parameter the next colour is taken, stopping
            // at the last. The lower bound comes last, so a colour count of 0 still yields 0.
            int c = has ? (p >= 1.0f ? static_cast<int>(std::min(p, 1e9f)) : 0) : s.colour + 1;
            c = std::min(c, m_colourCount - 1);
            s.colour = std::max(c, 0);
            break;
        }
        case 'R':
            if (has) {
                // Only the profiles of the tables can be selected.
                const float p = std::trunc(symbol.parameter);
                // Compared as float before converting, so NaN and huge values leave the profile as
                // it was. -0.5 truncates to zero and selects profile 0.
                if (p >= 0.0f && p < static_cast<float>(kLatheProfileCount))
                    s.profile = static_cast<int>(p);
            }
            if (m_polygonMode && m_polygonCount < kLathePolygonPoints)
                addPolygonPoint();
            else
                emitLatheRing(m_ring, m_engine, s.stripParity ? 0 : 1, s);
            break;
        case '[':
            if (m_depth < kLatheStackDepth) {
                // Polygon collection is not part of the entry, so points gathered inside a branch
                // stay in the polygon after the branch closes.
                TLatheInfo& e = m_stack[m_depth];
                std::copy(std::begin(m_ring), std::end(m_ring), e.ring.begin());
                e.state = s;
                e.matrixPushed = m_engine.pushMatrix();
                ++m_depth;
            }
            break;
        case ']':
            if (m_depth > 0)
                closeBranch();
            break;
        case '{':
            // Allocates all 50 points at once; addPolygonPoint then writes by index. A second '{'
            // before the '}' discards what was collected.
            m_polygon.assign(kLathePolygonPoints, S3DPoint());
            m_polygonMode = true;
            m_polygonCount = 0;
            break;
        case '}':
            if (!m_polygon.empty() && m_polygonCount > 2) {
                // The first three points decide the normal for the whole polygon, which is taken
                // to be flat.
                const CVector3 n = triangleNormal(m_polygon[0].position(), m_polygon[1].position(), m_polygon[2].position());
                for (int i = 0; i < m_polygonCount; ++i)
                    m_polygon[static_cast<size_t>(i)].setNormal(n);
                m_sink.addPoints(std::span<const S3DPoint>(m_polygon.data(), m_polygon.size()), 0, m_polygonCount,
                                 kLathePolygon, s.colour);
                // The count is not reset here; the empty vector is what keeps a second '}' from
                // sending the polygon again.
                m_polygon.clear();
            }
            m_polygonMode = false;
            break;
        case 'l':
            cap(kCapReverse);
            break;
        case 'L':
            cap(kCapForward);
            break;
        default:
            break;
        }
    }

    // Caps the latest ring, whose parity is the flag. The limit 2 * n admits the entries 0, 2 up
    // to 2n - 2, one for each outline point without the closing repeats.
    void cap(std::span<const int> indices)
    {
        const int n = getLatheProfileSegments(s.profile);
        m_sink.addIndexedPoints(std::span<const S3DPoint>(m_ring, kLatheRingSize), s.stripParity ? 0 : 1, indices,
                                2 * n, 0, s.colour, 4);
    }

    // Needs m_depth above 0. The ring returns together with the state, so the trunk goes on from
    // the ring it had at the '[' and not from the branch's last one.
    void closeBranch()
    {
        --m_depth;
        const TLatheInfo& e = m_stack[m_depth];
        std::copy(e.ring.begin(), e.ring.end(), m_ring);
        s = e.state;
        if (e.matrixPushed)
            m_engine.popMatrix();
    }

    // The caller must have checked that polygon mode is on and that fewer than 50 points are
    // stored.
    void addPolygonPoint()
    {
        S3DPoint p;
        p.ny = 1.0f;
        transform(p, m_engine);
        // Taken from the transformed position, so it must follow transform(); the texture repeats
        // every 32 units, and x = 64 gives u = 2.
        p.u = p.x * 0.03125f;
        p.v = p.y * 0.03125f;
        m_polygon[static_cast<size_t>(m_polygonCount)] = p;
        ++m_polygonCount;
    }

    // Expects the matrix to be at the end of the step already. A half step narrows only the new
    // ring: with radius 1 the tube tapers from 1 to 0.5, and a following 'F' widens it again.
    void segment(float l, bool half)
    {
        const float savedRadius = s.radius;
        if (half)
            s.radius *= 0.5f;
        if (m_polygonMode && m_polygonCount < kLathePolygonPoints) {
            addPolygonPoint();
        } else if (s.profile == 13) {
            // The turtle stands at the end of a full step, so -l / 2 puts the box at its middle.
            emitLatheBox(-l * 0.5f, s.radius, m_engine);
            for (int first = 0; first < 24; first += 4)
                m_sink.addPoints(getLatheBoxTable(), first, 4, kLathePolygon, s.colour);
        } else if (s.profile != 14) {
            const int n = getLatheProfileSegments(s.profile);
            const std::span<const S3DPoint> ring(m_ring, kLatheRingSize);
            if (!s.stripParity) {
                emitLatheRing(m_ring, m_engine, 0, s);
                // Starting at entry 1 puts the older, odd ring first, as entry 0 does in the other
                // parity, which keeps the winding the same from step to step. The V is an open
                // outline: its six entries from 0 cover points 0 to 2 of both rings, whereas
                // starting at 1 would reach point 3, a repeat of point 0.
                const int first = (s.profile > 13 && !half) ? 0 : 1;
                m_sink.addPoints(ring, first, 2 * n + 2, kLatheStrip, s.colour);
            } else {
                emitLatheRing(m_ring, m_engine, 1, s);
                m_sink.addPoints(ring, 0, 2 * n + 2, kLatheStrip, s.colour);
            }
        }
        // Makes the ring just written the previous one, so the next step overwrites the older of
        // the two.
        s.stripParity = !s.stripParity;
        s.radius = savedRadius;
    }

    CMatrixCallSink& m_engine;
    LatheMeshSink& m_sink;
    int m_colourCount;
    LatheTurtleState s;
    S3DPoint m_ring[kLatheRingSize] = {};
    TLatheInfo m_stack[kLatheStackDepth];
    int m_depth = 0;
    bool m_basePushed = false;
    std::vector<S3DPoint> m_polygon;
    int m_polygonCount = 0;
    bool m_polygonMode = false;
};

} // namespace

void buildLatheMesh(const Array<LatheSymbol>& symbols, int count, CMatrixCallSink& engine, LatheMeshSink& sink,
                    int colourCount, float radius, float step, float angle, float textureStep)
{
    LatheTurtleState start;
    start.radius = radius;
    start.step = step;
    start.angle = angle;
    start.textureStep = textureStep;
    Turtle turtle(engine, sink, colourCount);
    // A negative count runs no symbols. Width factor, profile, colour and parity keep the defaults
    // of LatheTurtleState.
    turtle.run(symbols, std::clamp(count, 0, symbols.size()), start);
}
