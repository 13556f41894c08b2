/*
 * Collects polygons, shares their vertices through a dictionary of exact keys, optionally cancels
 * and merges polygons, and paints the result. A polygon either waits in m_pending as bare keys or
 * is filed: its keys become numbers into m_pool and the polygon joins a linked list. Polygons and
 * vertices refer to each other, so a polygon must leave its vertices before the pool goes. When
 * nothing has been filed, output() paints the waiting keys directly; otherwise it walks the list.
 * clear() empties the combiner for the next use.
 */
#include "voxel/mesh/CSGCombiner.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "voxel/mesh/Painter.h"

namespace {

float snapOffGrid(float v);

// Keys compare floats by their bits, where -0 and +0 differ; both leave here as +0 so that equal
// normals find the same vertex.
inline float snapNormal(float v)
{
    // A component already on the 1/1024 grid (block faces: -1, 0, 1) is its
    // own snap; zero becomes +0 as the rounding gives it.
    if (v == 0.0f)
        return 0.0f;
    if (v == 1.0f || v == -1.0f)
        return v;
    return snapOffGrid(v);
}

__attribute__((noinline)) float snapOffGrid(float v)
{
    const double d = double(v) * 1024.0;
    // The magnitude test comes first because casting a double too large for int64_t is undefined.
    // Off the grid, 0.3 gives 307.2 and snaps to 307 / 1024.
    if (std::fabs(d) < 1e15 && d == double(int64_t(d)))
        return d == 0.0 ? 0.0f : v;
    // Passing through an integer also turns a tiny negative value into +0.
    return float(std::lround(d)) / 1024.0f;
}

std::string vectorText(const CVector3& v)
{
    char text[96];
    std::snprintf(text, sizeof(text), "(%g, %g, %g)", double(v.x), double(v.y), double(v.z));
    return text;
}

// Tolerates about one step of the 1/1024 grid in a single component.
bool sameNormal(const CVector3& a, const CVector3& b)
{
    return (a - b).length() <= 0.001f;
}

} // namespace

// ---------------------------------------------------------------------------

CCSGPolygon::CCSGPolygon(CCSGCombiner* combiner) : m_combiner(combiner)
{
    for (int& v : m_vertices)
        v = -1;
}

// Takes over material and heat alone; corners, normal and list membership are not copied.
CCSGPolygon::CCSGPolygon(CCSGCombiner* combiner, const CCSGPolygon& other) : CCSGPolygon(combiner)
{
    m_material = other.m_material;
    m_heat = other.m_heat;
}

// Needs the combiner's pool alive, because the references sit in its vertices.
CCSGPolygon::~CCSGPolygon()
{
    for (int i = 0; i < m_count; ++i)
        dropReference(i);
}

// m_referenced is false for a corner whose vertex had no room for a reference, so there is nothing
// to take out of that vertex.
void CCSGPolygon::dropReference(int place)
{
    if (m_vertices[place] >= 0 && m_referenced[place])
        m_combiner->removeVertexReference(m_vertices[place], this);
    m_referenced[place] = false;
}

// Clamps n to the range 0 to kMaxVertices. Shrinking releases the corners cut off; growing exposes
// places that still hold -1, to be filled by setVertex.
void CCSGPolygon::setVertexCount(int n)
{
    if (n < 0)
        n = 0;
    if (n > kMaxVertices)
        n = kMaxVertices;
    for (int i = n; i < m_count; ++i) {
        dropReference(i);
        m_vertices[i] = -1;
    }
    m_count = n;
}

// False means that the vertex's reference list is full: the corner is still stored and painted,
// but neighbour searches starting from that vertex do not find this polygon. i is not checked
// against the count.
bool CCSGPolygon::setVertex(int i, int vertex)
{
    dropReference(i);
    m_vertices[i] = vertex;
    if (vertex < 0)
        return true;
    CCSGVertex& v = m_combiner->vertex(vertex);
    if (v.useCount >= CCSGVertex::kMaxReferences)
        return false;
    v.references[v.useCount++] = CCSGVertex::Reference{this, i};
    m_referenced[i] = true;
    return true;
}

CVector3 CCSGPolygon::computeNormal(int i0, int i1, int i2) const
{
    const CVector3 a = m_combiner->vertex(m_vertices[i0]).position();
    const CVector3 b = m_combiner->vertex(m_vertices[i1]).position();
    const CVector3 c = m_combiner->vertex(m_vertices[i2]).position();
    CVector3 n = crossProduct(b - a, c - a);
    n.normalize();
    return n;
}

void CCSGPolygon::print() const
{
    qelLogLine("Polygon(count = " + std::to_string(m_count) + ":");
    for (int i = 0; i < m_count; ++i)
        qelLogLine("   i = " + std::to_string(i) + " getIndex(i)=" + std::to_string(m_vertices[i]) + " " +
                   (m_vertices[i] >= 0 ? vectorText(m_combiner->vertex(m_vertices[i]).position()) : std::string()));
    qelLogLine(")");
}

// ---------------------------------------------------------------------------

CCSGCombiner::CCSGCombiner(float voxelSize, int dictionarySize)
    : m_dictionary(dictionarySize > 0 ? dictionarySize : kDictionarySize), m_voxelSize(voxelSize)
{
    m_pool.setSize(128);
}

// The list is emptied here, while m_pool still exists, since a dying polygon reaches into it.
CCSGCombiner::~CCSGCombiner()
{
    while (m_first)
        removePolygon(m_first);
}

// The list holds one count on the polygon, given back by removePolygon. p must not be in a list
// yet, as its links are overwritten.
void CCSGCombiner::appendPolygon(CCSGPolygon* p)
{
    p->incRef();
    p->m_prev = m_last;
    p->m_next = nullptr;
    if (m_last)
        m_last->m_next = p;
    else
        m_first = p;
    m_last = p;
    p->m_member = true;
    ++m_polygonCount;
}

// A second call for the same polygon does nothing. The count is released last because that may
// destroy p, so callers that still use the polygon hold their own reference.
void CCSGCombiner::removePolygon(CCSGPolygon* p)
{
    if (!p->m_member)
        return;
    if (p->m_prev)
        p->m_prev->m_next = p->m_next;
    else
        m_first = p->m_next;
    if (p->m_next)
        p->m_next->m_prev = p->m_prev;
    else
        m_last = p->m_prev;
    p->m_next = p->m_prev = nullptr;
    p->m_member = false;
    --m_polygonCount;
    p->decRef();
}

int CCSGCombiner::findKey(const CCSGVertexKey& key)
{
    const int* found = m_dictionary.find(key);
    return found ? *found : -1;
}

float CCSGCombiner::snappedNormal(float v)
{
    return snapNormal(v);
}

namespace {

// A float's bits.
inline uint32_t bitsOf(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
}

// The key of a vertex moved by shift, normal snapped.
inline void writeKey(CCSGVertexKey& k, const CIVector3& shift, const COstrelPaintVertex& v)
{
    writeCombinerKey(k, shift, v, snapNormal(v.nx), snapNormal(v.ny), snapNormal(v.nz));
}

// Every word equal, floats by their bits (what the vertex's own comparison
// gives), read field by field from a key just written.
inline bool sameKey(const CCSGVertexKey& a, const CCSGVertexKey& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && bitsOf(a.u) == bitsOf(b.u) && bitsOf(a.v) == bitsOf(b.v) &&
           a.layer == b.layer && bitsOf(a.nx) == bitsOf(b.nx) && bitsOf(a.ny) == bitsOf(b.ny) &&
           bitsOf(a.nz) == bitsOf(b.nz) && a.colour == b.colour;
}

} // namespace

inline CCSGVertexKey CCSGCombiner::keyOf(const CIVector3& shift, const COstrelPaintVertex& vertex) const
{
    CCSGVertexKey key;
    writeKey(key, shift, vertex);
    return key;
}

// Needs at least three keys. Taking the shift off keeps the numbers small, as a float holds every
// whole number exactly only up to 2^24. The division undoes a factor of 1024 in both edges: edges
// (1024, 0, 0) and (0, 1024, 0) give z = 1048576, then 1.
CVector3 CCSGCombiner::pendingNormal(const SPendingPolygon& q)
{
    // The positions as added: the keys less the shift they were given.
    const auto given = [&q](int i) {
        // Unsigned subtraction wraps where signed overflow would be undefined.
        const auto less = [](int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); };
        return CVector3(float(less(q.keys[i].x, q.shift.x)), float(less(q.keys[i].y, q.shift.y)),
                        float(less(q.keys[i].z, q.shift.z)));
    };
    const CVector3 q0 = given(0), q1 = given(1), q2 = given(2);
    CVector3 normal = crossProduct(q1 - q0, q2 - q0);
    normal.divto(1024.0f * 1024.0f);
    normal.normalize();
    return normal;
}

// Returns the number of the vertex with this key, making it when new. Growing the pool may move
// its vertices, so hold numbers across this call, not references.
int CCSGCombiner::fileKey(const CCSGVertexKey& key)
{
    const int found = findKey(key);
    if (found >= 0)
        return found;
    if (m_vertexCount >= m_pool.getSize())
        m_pool.setSize(m_pool.getSize() + 1024);
    CCSGVertex& v = m_pool[m_vertexCount];
    v.key = key;
    // Slots are reused after clear(), which leaves old counts in them.
    v.useCount = 0;
    m_dictionary.add(key, m_vertexCount);
    return m_vertexCount++;
}

int CCSGCombiner::addVertex(const CIVector3& cell, const COstrelPaintVertex& vertex)
{
    settle();
    return fileKey(keyOf(shiftOf(cell), vertex));
}

// Closing the gap keeps the remaining references in order but shifts them, so a loop over the same
// list must stop after a removal.
void CCSGCombiner::removeVertexReference(int vertex, CCSGPolygon* polygon)
{
    CCSGVertex& v = m_pool[vertex];
    for (int i = 0; i < v.useCount; ++i)
        if (v.references[i].polygon == polygon) {
            for (int k = i + 1; k < v.useCount; ++k)
                v.references[k - 1] = v.references[k];
            --v.useCount;
            return;
        }
}

// Takes the first four corners at most. Corners A, B, B, C leave three keys, the repeated one
// being overwritten by the next. A polygon with fewer than three keys may still wait; output()
// skips it and filePolygon makes no polygon of it.
void CCSGCombiner::addPolygon(const CIVector3& cell, const COstrelPaintPolygon& p)
{
    if (p.count <= 0)
        return;
    // Waiting for output, it is made where it waits (a copy would read the
    // words just written in wider pieces again).
    const bool waits = waitsForOutput();
    SPendingPolygon filed;
    SPendingPolygon& q = waits ? m_pending.emplace_back() : filed;
    q.material = p.material;
    q.heat = p.heat;
    q.shift = shiftOf(cell);
    for (int i = 0; i < p.count && i < 4; ++i) {
        // A key equal to one kept is not kept again.
        CCSGVertexKey& k = q.keys[q.count];
        writeKey(k, q.shift, p.vertex[i]);
        bool repeated = false;
        for (int j = 0; j < q.count && !repeated; ++j)
            repeated = sameKey(q.keys[j], k);
        if (!repeated)
            ++q.count;
    }
    if (waits)
        return;
    settle();
    filePolygon(q);
}

// Tries a short way for quads with one normal and falls back to addPolygon when a test, or
// addApartQuad itself, says no. The count is tested first, before corners 1 to 3 are read.
void CCSGCombiner::addQuad(const CIVector3& cell, const COstrelPaintPolygon& p)
{
    const COstrelPaintVertex* v = p.vertex;
    const auto sameNormal = [&](int i) {
        // By bits, so +0 and -0 count as different; that just sends the quad down the general
        // path.
        return bitsOf(v[i].nx) == bitsOf(v[0].nx) && bitsOf(v[i].ny) == bitsOf(v[0].ny) &&
               bitsOf(v[i].nz) == bitsOf(v[0].nz);
    };
    // Corners at different places make different keys, so none is dropped
    // as repeated; one normal snaps once for all four.
    if (p.count != 4 || !cornersApart(v) || !sameNormal(1) || !sameNormal(2) || !sameNormal(3) ||
        !addApartQuad(cell, p, snapNormal(v[0].nx), snapNormal(v[0].ny), snapNormal(v[0].nz)))
        addPolygon(cell, p);
}

// The vertices are filed before the count is tested, so a degenerate polygon still leaves its
// vertices in the dictionary.
void CCSGCombiner::filePolygon(const SPendingPolygon& q)
{
    int list[4];
    for (int i = 0; i < q.count; ++i)
        list[i] = fileKey(q.keys[i]);
    if (q.count < 3)
        return;
    // This reference keeps poly alive if optimizePolygon takes it out of the list.
    qel_refptr<CCSGPolygon> poly = new CCSGPolygon(this);
    poly->m_material = q.material;
    poly->m_heat = q.heat;
    poly->m_normal = pendingNormal(q);
    poly->setVertexCount(q.count);
    for (int i = 0; i < q.count; ++i)
        poly->setVertex(i, list[i]);
    appendPolygon(poly.get());
    if (m_optimize)
        optimizePolygon(poly.get());
}

// Swapping leaves m_pending empty at once and lets both vectors keep their storage for later
// rounds.
void CCSGCombiner::fileAll()
{
    // They were added with optimising off.
    m_filing.swap(m_pending);
    const bool optimize = m_optimize;
    m_optimize = false;
    for (const SPendingPolygon& q : m_filing)
        filePolygon(q);
    m_optimize = optimize;
    m_filing.clear();
}

// The rest of the key, such as texture coordinates and colour, has to match exactly. Snapping
// again matters for 0, whose negation is -0 and would not be found.
int CCSGCombiner::findOppositeVertex(int vertex)
{
    CCSGVertexKey key = m_pool[vertex].key;
    key.nx = snapNormal(-key.nx);
    key.ny = snapNormal(-key.ny);
    key.nz = snapNormal(-key.nz);
    return findKey(key);
}

// Tries cancelling first, then merging, and stops after the first success. A merged polygon goes
// through the same steps again; this ends because each merge replaces two polygons by one.
void CCSGCombiner::optimizePolygon(CCSGPolygon* p)
{
    const int n = p->m_count;
    // Back to back: the opposite polygon runs through the opposite vertices
    // in reverse order.
    int opposite[CCSGPolygon::kMaxVertices];
    bool all = true;
    for (int i = 0; i < n && all; ++i) {
        opposite[i] = findOppositeVertex(p->m_vertices[i]);
        all = opposite[i] >= 0;
    }
    if (all) {
        const CCSGVertex& o = m_pool[opposite[0]];
        for (int r = 0; r < o.useCount; ++r) {
            CCSGPolygon* q = o.references[r].polygon;
            const int m = o.references[r].place;
            if (q == p || q->m_count != n)
                continue;
            CVector3 sum = p->m_normal;
            sum.addto(q->m_normal);
            if (sum.length() > 0.001f)
                continue;
            bool match = true;
            // With n = 4 and m = 1 this reads q's places 1, 0, 3, 2; the added n keeps the
            // remainder from being negative.
            for (int i = 0; i < n && match; ++i)
                match = q->m_vertices[((m - i) % n + n) % n] == opposite[i];
            if (!match)
                continue;
            qel_refptr<CCSGPolygon> keepP = p, keepQ = q;
            removePolygon(p);
            removePolygon(q);
            return;
        }
    }
    // Merging with a neighbour across one edge.
    for (int i = 1; i <= n; ++i) {
        // i % n closes the loop: for n = 4 the last edge runs from 3 to 0.
        const int from = p->m_vertices[i - 1], to = p->m_vertices[i % n];
        const CCSGVertex& v = m_pool[from];
        for (int r = 0; r < v.useCount; ++r) {
            CCSGPolygon* q = v.references[r].polygon;
            const int m = v.references[r].place;
            if (q == p)
                continue;
            // Two faces with the same winding run a shared edge in opposite directions, so "to"
            // must come just before "from" in q.
            const int before = ((m - 1) % q->m_count + q->m_count) % q->m_count;
            if (q->m_vertices[before] != to || !sameNormal(p->m_normal, q->m_normal))
                continue;
            bool merged = false;
            qel_refptr<CCSGPolygon> keepP = p, keepQ = q;
            // A refusal comes before any reference is changed, so the loop over v can go on; after
            // a success it must not, as the references have moved.
            CCSGPolygon* result = mergePolygons(p, q, i - 1, before, merged);
            if (result) {
                qel_refptr<CCSGPolygon> keepR = result;
                removePolygon(p);
                removePolygon(q);
                // Both parts are out of the list by now, and the result may itself cancel or merge
                // further.
                optimizePolygon(result);
                return;
            }
        }
    }
}

// True when b lies within 0.001 of the segment from a to c. The projection is clamped to the ends:
// with a at 0 and c at 2, b at 3 is measured from c and fails with distance 1.
bool CCSGCombiner::isOnSegment(int a, int b, int c) const
{
    const CVector3 pa = m_pool[a].position(), pb = m_pool[b].position(), pc = m_pool[c].position();
    CVector3 d = pc - pa;
    const float len = d.length();
    d.normalize();
    const float t = d.dotProduct(pb - pa);
    CVector3 nearest = pa;
    if (t >= len)
        nearest = CVector3(pa.x + d.x * len, pa.y + d.y * len, pa.z + d.z * len);
    else if (t > 0)
        nearest = CVector3(pa.x + d.x * t, pa.y + d.y * t, pa.z + d.z * t);
    return pb.distanceTo(nearest) < 0.001f;
}

// Compares the turn at each corner with the first, so either winding passes, as does a corner in
// line with its neighbours, whose turn is zero.
bool CCSGCombiner::isConvex(const int* loop, int count) const
{
    CVector3 first;
    for (int k = 0; k < count; ++k) {
        const CVector3 prev = m_pool[loop[(k + count - 1) % count]].position();
        const CVector3 cur = m_pool[loop[k]].position();
        const CVector3 next = m_pool[loop[(k + 1) % count]].position();
        const CVector3 turn = crossProduct(cur - prev, next - cur);
        if (k == 0)
            first = turn;
        else if (turn.dotProduct(first) < 0)
            return false;
    }
    return true;
}

bool CCSGCombiner::roomForMerge(const int* loop, int count, const CCSGPolygon* a, const CCSGPolygon* b) const
{
    for (int k = 0; k < count; ++k) {
        const CCSGVertex& v = m_pool[loop[k]];
        int others = 0;
        for (int r = 0; r < v.useCount; ++r)
            if (v.references[r].polygon != a && v.references[r].polygon != b)
                ++others;
        if (others + 1 > CCSGVertex::kMaxReferences)
            return false;
    }
    return true;
}

// Joins a and b across a's edge i and b's edge j. On success the new polygon is in the list beside
// both parts, which the caller removes; on null nothing but the refusal counter can have changed.
CCSGPolygon* CCSGCombiner::mergePolygons(CCSGPolygon* a, CCSGPolygon* b, int i, int j, bool& merged)
{
    merged = false;
    const int na = a->m_count, nb = b->m_count;
    // Seven corners each give at most 7 + 7 - 2 = 12 vertices to append.
    if (a == b || na > 7 || nb > 7 || !sameNormal(a->m_normal, b->m_normal) || a->m_material != b->m_material ||
        a->m_heat != b->m_heat)
        return nullptr;
    if (a->m_vertices[i] != b->m_vertices[(j + 1) % nb] || a->m_vertices[(i + 1) % na] != b->m_vertices[j])
        return nullptr;
    int loop[16];
    int count = 0;
    bool failed = false;
    const auto append = [&](int v) {
        if (failed)
            return;
        if (count >= 2 && isOnSegment(loop[count - 2], loop[count - 1], v)) {
            loop[count - 1] = v;
            return;
        }
        if (count > 0 && loop[count - 1] == v)
            return;
        // Nine corners are let through for now because the two tests at the seam can still remove
        // some.
        if (count >= 9) {
            failed = true;
            return;
        }
        loop[count++] = v;
    };
    // With a = A B C D, b = B A E F and i = j = 0, the vertices come as A, E, F, B, C, D. For two
    // squares side by side, B falls out in append and A at the seam, leaving E, F, C, D.
    for (int k = 0; k <= i; ++k)
        append(a->m_vertices[k]);
    for (int k = 2; k <= nb; ++k)
        append(b->m_vertices[(j + k) % nb]);
    for (int k = i + 2; k < na; ++k)
        append(a->m_vertices[k]);
    if (failed)
        return nullptr;
    // append cannot see across the seam from the last corner to the first, so the last corner is
    // tested here and the first one after it.
    if (count >= 3 && isOnSegment(loop[count - 2], loop[count - 1], loop[0]))
        --count;
    if (count >= 3 && isOnSegment(loop[count - 1], loop[0], loop[1])) {
        for (int k = 1; k < count; ++k)
            loop[k - 1] = loop[k];
        --count;
    }
    if (count < 3 || count > CCSGPolygon::kMaxVertices || !isConvex(loop, count))
        return nullptr;
    if (!roomForMerge(loop, count, a, b)) {
        // Counts merges refused for want of room, not those refused for shape or material.
        ++m_refusedMerges;
        return nullptr;
    }
    qel_refptr<CCSGPolygon> r = new CCSGPolygon(this, *a);
    r->setVertexCount(count);
    for (int k = 0; k < count; ++k)
        r->setVertex(k, loop[k]);
    r->m_normal = r->computeNormal(0, 1, 2);
    appendPolygon(r.get());
    merged = true;
    return r.get();
}

// Painting does not empty the combiner; a second call without clear() paints the same polygons
// again.
void CCSGCombiner::output(COstrelPainter& painter)
{
    painter.setBlock(m_origin, m_voxelSize);
    // Requires an empty list, since this branch does not paint filed polygons.
    if (!m_pending.empty() && !m_first) {
        // One record for all: what a polygon does not set is as a new
        // record has it (the corners past its count too).
        COstrelPaintPolygon out;
        out.collide = 1;
        out.diagonal02 = 1;
        out.uniqueVertices = 0;
        out.flatNormals = 0;
        out.backMirrored = 1;
        const COstrelPaintVertex unset;
        int used = 0;
        for (const SPendingPolygon& q : m_pending) {
            if (q.count < 3)
                continue;
            out.material = q.material;
            out.heat = q.heat;
            out.count = q.count;
            for (int i = 0; i < q.count; ++i)
                out.vertex[i] = q.keys[i];
            // A triangle after a quad resets corner 3; "used" limits the work to corners the
            // previous polygon wrote.
            for (int i = q.count; i < used; ++i)
                out.vertex[i] = unset;
            used = q.count;
            painter.paintPolygon(out);
        }
        return;
    }
    settle();
    for (CCSGPolygon* p = m_first; p; p = p->m_next) {
        COstrelPaintPolygon out;
        out.material = p->m_material;
        out.heat = p->m_heat;
        out.collide = 1;
        out.diagonal02 = 1;
        out.uniqueVertices = 0;
        out.flatNormals = 0;
        out.backMirrored = 1;
        if (p->m_count <= 4) {
            out.count = p->m_count;
            for (int i = 0; i < p->m_count; ++i)
                out.vertex[i] = m_pool[p->m_vertices[i]].key;
            painter.paintPolygon(out);
            continue;
        }
        // Filing makes at most four corners, so a larger polygon came from mergePolygons and
        // passed isConvex. A fan from corner 0 covers it: five corners give 0 1 2, 0 2 3 and 0 3
        // 4.
        out.count = 3;
        for (int k = 2; k < p->m_count; ++k) {
            out.vertex[0] = m_pool[p->m_vertices[0]].key;
            out.vertex[1] = m_pool[p->m_vertices[k - 1]].key;
            out.vertex[2] = m_pool[p->m_vertices[k]].key;
            painter.paintPolygon(out);
        }
    }
}

void CCSGCombiner::clear()
{
    m_pending.clear();
    // Every vertex goes with the dictionary, so the polygons need not take
    // their references out of them one by one.
    for (CCSGPolygon* p = m_first; p; p = p->m_next)
        for (bool& referenced : p->m_referenced)
            referenced = false;
    while (m_first)
        removePolygon(m_first);
    m_dictionary.clear();
    m_vertexCount = 0;
    // Keeps one large mesh from holding its memory through later ones.
    if (m_pool.getSize() > kPoolKeep)
        m_pool.setSize(kPoolKeep);
    // Optimising has to be switched on again after each clear().
    m_optimize = false;
}

void CCSGCombiner::printVertices() const
{
    settle();
    // Slots from m_vertexCount on may hold vertices from before a clear().
    for (int i = 0; i < m_vertexCount; ++i) {
        const CCSGVertex& v = m_pool[i];
        qelLogLine("   i = " + std::to_string(i) + " (" + std::to_string(v.useCount) + ") " + vectorText(v.position()) +
                   ", normal = " + vectorText(v.key.normal()) + ", uv = " +
                   vectorText(CVector3(v.key.u, v.key.v, float(v.key.layer))));
    }
}
