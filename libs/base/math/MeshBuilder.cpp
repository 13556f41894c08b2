/*
 * Creates and edits vertices and faces of a polygon mesh through handles. Functions that take a
 * handle sequence copy it into a list first and change the mesh afterwards, and new faces are
 * built corner by corner in makeFace. The grid builders hold two rows of vertices at a time: they
 * fill the next row, join it to the previous one with triangles and swap the two. Border lists let
 * grids meet on the same vertices, so the order in which grids are built decides which of them
 * creates a shared vertex.
 */
#include "math/MeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr int kPosition = 0;
constexpr int kNormal = 1;
constexpr int kUV = 16;

std::vector<BaseAccessor> collect(AccessorSequence& sequence)
{
    // Taking all handles up front means that faces added or removed later cannot disturb a
    // sequence that walks the mesh itself. Duplicates are kept, so a handle listed twice is
    // processed twice. The sequence is left at its end.
    std::vector<BaseAccessor> handles;
    sequence.reset();
    while (sequence.hasNext())
        handles.push_back(sequence.next());
    return handles;
}

CPolyFace makeFace(CPolyMesh* mesh, std::initializer_list<CPolyVertex> corners, CPolyFaceList* out)
{
    CPolyFace f(mesh);
    for (const CPolyVertex& v : corners)
        f.addVertex(v);
    if (out)
        out->push_back(f);
    return f;
}

// Same as above for corner counts known only at run time.
CPolyFace makeFace(CPolyMesh* mesh, const std::vector<CPolyVertex>& corners, CPolyFaceList* out)
{
    CPolyFace f(mesh);
    for (const CPolyVertex& v : corners)
        f.addVertex(v);
    if (out)
        out->push_back(f);
    return f;
}

std::vector<CPolyVertex> cornersOf(const CPolyFace& f)
{
    std::vector<CPolyVertex> corners;
    const int n = f.getVertexCount();
    corners.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        corners.push_back(f.getVertex(i));
    return corners;
}

void setIfPresent(DataAccess& d, int kind, const CVector3& v)
{
    if (d.hasAttribute(kind))
        d.setVector(kind, v);
}

// A null normal or uv leaves that attribute unwritten on the new vertex.
CPolyVertex newVertex(CPolyMesh* mesh, const CVector3& position, const CVector3* normal, const CVector3* uv)
{
    CPolyVertex v(mesh);
    DataAccess d = v.getData();
    setIfPresent(d, kPosition, position);
    if (normal)
        setIfPresent(d, kNormal, *normal);
    if (uv)
        setIfPresent(d, kUV, *uv);
    return v;
}

// A border list is used when it is long enough for its side.
Array<CPolyVertex>* usable(Array<CPolyVertex>* list, int needed) { return list && list->size() >= needed ? list : nullptr; }

// A null list answers false. The index is not checked here; usable has already made sure that the
// list is long enough.
bool validAt(Array<CPolyVertex>* list, int i) { return list && (*list)[i].isValid(); }

// The grid of makeSurfaceGrid and makeCubeSide; normalOf gives the normal of
// a new vertex from its position.
template <class NormalFn>
void surfaceGrid(CPolyMesh* mesh, const SPlaneInfo& info, CPolyFaceList* out, NormalFn normalOf)
{
    const int nu = info.nu, nv = info.nv;
    // This also keeps the divisions by nu and nv below away from zero.
    if (nu < 1 || nv < 1)
        return;
    Array<CPolyVertex>* bottom = usable(info.bottom, nu + 1);
    Array<CPolyVertex>* top = usable(info.top, nu + 1);
    Array<CPolyVertex>* left = usable(info.left, nv + 1);
    Array<CPolyVertex>* right = usable(info.right, nv + 1);
    // q is the grid parameter, while normalOf receives the mapped position p. Only vertices made
    // here get a normal: one reused from a border list keeps the normal it was created with.
    auto make = [&](const CVector3& q) {
        const CVector3 p = info.getPosition(q);
        const CVector3 n = normalOf(p);
        return newVertex(mesh, p, &n, nullptr);
    };

    // rowA holds the finished row j - 1 and rowB the row being filled. For nu = 2 and nv = 1 that
    // makes 6 vertices and 4 triangles when no border supplies any.
    std::vector<CPolyVertex> rowA(static_cast<size_t>(nu) + 1), rowB(static_cast<size_t>(nu) + 1);
    for (int u = 0; u <= nu; ++u) {
        CPolyVertex v;
        if (validAt(bottom, u)) {
            v = (*bottom)[u];
        } else {
            v = make(CVector3(static_cast<float>(u) / nu, 0.0f, 0.0f));
            if (bottom)
                (*bottom)[u] = v;
        }
        rowA[static_cast<size_t>(u)] = v;
    }
    for (int j = 1; j <= nv; ++j) {
        for (int u = 0; u <= nu; ++u) {
            // A point of this row can lie on up to two borders, for example top and left at u = 0,
            // j = nv. Top is indexed by u and the sides by j, and the first list holding a valid
            // handle wins.
            Array<CPolyVertex>* lists[3] = {j == nv ? top : nullptr, u == 0 ? left : nullptr,
                                            u == nu ? right : nullptr};
            const int entries[3] = {u, j, j};
            CPolyVertex v;
            bool found = false;
            for (int k = 0; k < 3 && !found; ++k)
                if (validAt(lists[k], entries[k])) {
                    v = (*lists[k])[entries[k]];
                    found = true;
                }
            if (!found) {
                v = make(CVector3(static_cast<float>(u) / nu, static_cast<float>(j) / nv, 0.0f));
                // The new vertex is stored in each border list that touches this point, so a
                // neighbouring grid given the same list reuses it instead of making its own.
                for (int k = 0; k < 3; ++k)
                    if (lists[k] && !(*lists[k])[entries[k]].isValid())
                        (*lists[k])[entries[k]] = v;
            }
            rowB[static_cast<size_t>(u)] = v;
        }
        // Each cell is split along the diagonal from a1 to b0. With flip, both triangles list the
        // same corners in reverse order, which turns the winding but not the diagonal.
        for (int u = 1; u <= nu; ++u) {
            const CPolyVertex& a0 = rowA[static_cast<size_t>(u) - 1];
            const CPolyVertex& a1 = rowA[static_cast<size_t>(u)];
            const CPolyVertex& b0 = rowB[static_cast<size_t>(u) - 1];
            const CPolyVertex& b1 = rowB[static_cast<size_t>(u)];
            if (info.flip) {
                makeFace(mesh, {b0, a1, a0}, out);
                makeFace(mesh, {b1, a1, b0}, out);
            } else {
                makeFace(mesh, {a0, a1, b0}, out);
                makeFace(mesh, {b0, a1, b1}, out);
            }
        }
        // The old rowA becomes scratch space; all its entries are overwritten in the next pass.
        std::swap(rowA, rowB);
    }
}

} // namespace

CVector3 SCubeInfo::getPosition(const CVector3& p) const
{
    CVector3 q;
    // Sides 1 to 5 fix one coordinate at 0 or 1 and spread p.x and p.y over the other two,
    // dropping p.z. For side 3, (0.25, 0.5, 0) becomes (1, 0.5, 0.25).
    switch (side) {
    case 0: q = p; break;
    case 1: q = CVector3(p.x, p.y, 1.0f); break;
    case 2: q = CVector3(0.0f, p.y, p.x); break;
    case 3: q = CVector3(1.0f, p.y, p.x); break;
    case 4: q = CVector3(p.x, 0.0f, p.y); break;
    case 5: q = CVector3(p.x, 1.0f, p.y); break;
    default: q = p; break;
    }
    return shape ? shape->getPosition(q) : q;
}

void setFaceObjectAttribute(CPolyMesh* mesh, int kind, ReferenceQelOB* object)
{
    const int count = mesh->getFaceCount();
    for (int f = 0; f < count; ++f) {
        DataAccess d = mesh->faceData(f);
        if (d.hasAttribute(kind))
            d.setObject(kind, object);
    }
}

void transformVertexAttribute(AccessorSequence& vertices, const PointTransform& transform, bool asDirection, int kind)
{
    // Directions have to be rewritten before the positions of the same vertices, because p must
    // still be the untransformed position.
    for (const BaseAccessor& h : collect(vertices)) {
        DataAccess d = CPolyVertex(h).getData();
        if (!d.hasAttribute(kind))
            continue;
        const CVector3 a = d.getVector(kind);
        CVector3 result;
        if (asDirection) {
            const CVector3 p = d.getVector(kPosition);
            // The difference cancels any translation. If T doubles x and adds 5, then p.x = 3 and
            // a.x = 1 give 13 - 11 = 2.
            result = transform.transform(p + a) - transform.transform(p);
        } else {
            result = transform.transform(a);
        }
        d.setVector(kind, result);
    }
}

void transformVertexDirection(AccessorSequence& vertices, const PointTransform& transform, float step, int kind)
{
    for (const BaseAccessor& h : collect(vertices)) {
        DataAccess d = CPolyVertex(h).getData();
        if (!d.hasAttribute(kind))
            continue;
        const CVector3 a = d.getVector(kind);
        const float len = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
        // A zero direction has no probe; it stays zero rather than turning
        // into a division by zero.
        if (len == 0.0f || step == 0.0f)
            continue;
        const CVector3 p = d.getVector(kPosition);
        // The probe has length step whatever the length of the attribute, so on a curved transform
        // a small step follows the local behaviour at p. With a = (0, 0, 4) and step = 0.5 the
        // probe is (0, 0, 0.5), and the transformed difference is multiplied by 8. For a linear
        // transform the step makes no difference apart from rounding.
        const CVector3 a1 = a * (step / len);
        d.setVector(kind, (transform.transform(p + a1) - transform.transform(p)) * (len / step));
    }
}

void removeFaces(AccessorSequence& faces)
{
    for (const BaseAccessor& h : collect(faces)) {
        CPolyFace f(h);
        if (f.isValid())
            f.remove();
    }
}

void triangulateFaces(CPolyMesh* mesh, AccessorSequence& faces, CPolyFaceList* out)
{
    for (const BaseAccessor& h : collect(faces)) {
        const std::vector<CPolyVertex> c = cornersOf(CPolyFace(h));
        // A face of n corners gives n - 2 triangles: a quad gives (0, 1, 2) and (0, 2, 3). The fan
        // from corner 0 suits convex faces; a concave one can get triangles outside its outline.
        // Only the corners are carried over, not the attributes of the source face.
        for (size_t i = 2; i < c.size(); ++i)
            makeFace(mesh, {c[0], c[i - 1], c[i]}, out);
    }
}

void reverseFaces(CPolyMesh* mesh, AccessorSequence& faces, CPolyFaceList* out)
{
    for (const BaseAccessor& h : collect(faces)) {
        std::vector<CPolyVertex> c = cornersOf(CPolyFace(h));
        std::reverse(c.begin(), c.end());
        makeFace(mesh, c, out);
    }
}

void duplicateFaces(CPolyMesh* mesh, AccessorSequence& faces, CPolyFaceList* out)
{
    // The copy refers to the same vertices, so moving one of them moves both faces.
    for (const BaseAccessor& h : collect(faces))
        makeFace(mesh, cornersOf(CPolyFace(h)), out);
}

void facesFromVertices(CPolyMesh* mesh, AccessorSequence& vertices, bool fan, bool reverse, CPolyFaceList* out)
{
    std::vector<CPolyVertex> vs;
    for (const BaseAccessor& h : collect(vertices))
        vs.emplace_back(h);
    // The fan reads vs[0] and vs[1] before its loop. With exactly two vertices it then makes no
    // face.
    if (vs.size() < 2)
        return;
    if (fan) {
        // p stays the hub and q trails one vertex behind w, so five vertices give three triangles.
        const CPolyVertex p = vs[0];
        CPolyVertex q = vs[1];
        for (size_t i = 2; i < vs.size(); ++i) {
            const CPolyVertex& w = vs[i];
            if (reverse)
                makeFace(mesh, {w, q, p}, out);
            else
                makeFace(mesh, {p, q, w}, out);
            q = w;
        }
        return;
    }
    if (vs.size() < 3)
        return;
    if (reverse)
        std::reverse(vs.begin(), vs.end());
    makeFace(mesh, vs, out);
}

void bridgeEdges(CPolyMesh* mesh, int segments, EdgeSequence& a, EdgeSequence& b, CPolyFaceList* out)
{
    if (segments < 1)
        return;
    a.reset();
    b.reset();
    // Maps the id of a vertex on the a side to its column, so that two strips meeting at that
    // vertex use the same inner vertices and leave no seam.
    std::map<int, std::vector<CPolyVertex>> columns;
    auto column = [&](const CPolyVertex& from, const CPolyVertex& to) -> const std::vector<CPolyVertex>& {
        // The a vertex alone is the key. If it comes back paired with a different b vertex, the
        // column with the first b vertex is returned, so the two sequences should pair their
        // shared vertices consistently.
        auto it = columns.find(from.getId());
        if (it != columns.end())
            return it->second;
        std::vector<CPolyVertex> c(static_cast<size_t>(segments) + 1);
        c[0] = from;
        // With segments = 3 the column has four entries, the two given ends and two new vertices
        // between them. No attribute is written to the new ones here, so placing them is left to
        // the caller.
        for (int i = 1; i < segments; ++i)
            c[static_cast<size_t>(i)] = CPolyVertex(mesh);
        c[static_cast<size_t>(segments)] = to;
        return columns.emplace(from.getId(), std::move(c)).first->second;
    };
    // Stops at the end of the shorter sequence; surplus edges of the other are ignored.
    while (a.advance() && b.advance()) {
        const CPolyVertex a0 = a.firstVertex(), a1 = a.secondVertex();
        const CPolyVertex b0 = b.firstVertex(), b1 = b.secondVertex();
        if (segments == 1) {
            makeFace(mesh, {a0, a1, b1, b0}, out);
            continue;
        }
        const std::vector<CPolyVertex> c0 = column(a0, b0);
        const std::vector<CPolyVertex> c1 = column(a1, b1);
        for (size_t i = 0; i < static_cast<size_t>(segments); ++i)
            makeFace(mesh, {c0[i], c0[i + 1], c1[i + 1], c1[i]}, out);
    }
}

void makeSurfaceGrid(CPolyMesh* mesh, const SPlaneInfo& info, CPolyFaceList* out)
{
    // The base getNormal ignores the position and maps the direction through getPosition, so a
    // curved surface needs an override to get normals that vary.
    surfaceGrid(mesh, info, out, [&](const CVector3& p) { return info.getNormal(CVector3(0.0f, 0.0f, 1.0f), p); });
}

void makeCubeSide(CPolyMesh* mesh, const SCubeInfo& info, CPolyFaceList* out)
{
    const CVector3 normal = info.getPosition(CVector3(0.0f, 0.0f, 1.0f));
    surfaceGrid(mesh, info, out, [&](const CVector3&) { return normal; });
}

void makeCube(CPolyMesh* mesh, const SObjectInfo& shape, CPolyFaceList* out)
{
    SCubeInfo info;
    info.shape = &shape;
    info.nu = info.nv = info.nw = 1;
    // Each side is one segment each way: the lists are read at entries 0 and 1.
    auto list = [](int n) { return Array<CPolyVertex>(std::max(n, 2)); };
    // Edges along x at (y, z), along y at (x, z), along z at (x, y).
    Array<CPolyVertex> x00 = list(shape.nu), x10 = list(shape.nu), x01 = list(shape.nu), x11 = list(shape.nu);
    Array<CPolyVertex> y00 = list(shape.nv), y10 = list(shape.nv), y01 = list(shape.nv), y11 = list(shape.nv);
    Array<CPolyVertex> z00 = list(shape.nw), z10 = list(shape.nw), z01 = list(shape.nw), z11 = list(shape.nw);
    struct Run {
        int side;
        bool flip;
        Array<CPolyVertex>* bottom;
        Array<CPolyVertex>* top;
        Array<CPolyVertex>* left;
        Array<CPolyVertex>* right;
    };
    // The order matters for reuse. The sides at z = 0 and z = 1 fill all four x lists, so the
    // sides at y = 0 and y = 1 find their bottom and top rows there and create no vertices.
    const Run runs[6] = {
        {0, false, &x00, &x10, &y00, &y10}, // z = 0
        {1, true, &x01, &x11, &y01, &y11},  // z = 1
        {4, false, &x00, &x01, &z00, &z10}, // y = 0
        {5, true, &x10, &x11, &z01, &z11},  // y = 1
        {2, false, &z00, &z01, &y00, &y01}, // x = 0
        {3, true, &z10, &z11, &y10, &y11},  // x = 1
    };
    for (const Run& r : runs) {
        info.side = r.side;
        info.flip = r.flip;
        info.bottom = r.bottom;
        info.top = r.top;
        info.left = r.left;
        info.right = r.right;
        makeCubeSide(mesh, info, out);
    }
}

void makeHeightfield(CPolyMesh* mesh, const SHeightfieldInfo& info, const Array2D<float>& heights,
                     const Array2D<bool>* mask)
{
    const int w = heights.width(), h = heights.height();
    if (w < 2 || h < 2)
        return;
    const float sx = info.sizeX, sz = info.sizeZ, ox = info.originX, oy = info.originY, oz = info.originZ;
    auto height = [&](int r, int c) { return heights.get(c, r); };
    auto cell = [&](int r, int c) {
        if (!mask)
            return true;
        return c >= 0 && r >= 0 && c < mask->width() && r < mask->height() && mask->get(c, r);
    };
    // A vertex is made when one of the cells around it is enabled.
    auto vertexWanted = [&](int r, int c) {
        if (!mask)
            return true;
        // Clamping keeps border vertices on existing cells. With w = 4 the cell columns are 0 to
        // 2, so vertex column 0 looks at cell 0 twice and vertex column 3 at cell 2 twice.
        const int r0 = std::clamp(r - 1, 0, h - 2), r1 = std::clamp(r, 0, h - 2);
        const int c0 = std::clamp(c - 1, 0, w - 2), c1 = std::clamp(c, 0, w - 2);
        return cell(r0, c0) || cell(r0, c1) || cell(r1, c0) || cell(r1, c1);
    };
    // Both spans are at least 1 after the size check, and the last row and column reach exactly 1.
    const float wSpan = static_cast<float>(w - 1), hSpan = static_cast<float>(h - 1);
    // With a skirt, slot w holds the lowered copy of the first column and slot w + 1 that of the
    // last.
    const size_t rowLength = static_cast<size_t>(w) + (info.skirt ? 2 : 0);
    std::vector<CPolyVertex> previous(rowLength), current(rowLength);

    // drop: 0.5 for the skirt rows; v: the row's texture coordinate.
    auto fillRow = [&](std::vector<CPolyVertex>& row, int r, float z, float v, float drop, bool sides) {
        // Rows are recycled by swapping, so without this a masked-out vertex would keep the handle
        // from an earlier row.
        std::fill(row.begin(), row.end(), CPolyVertex());
        for (int c = 0; c < w; ++c) {
            if (!vertexWanted(r, c))
                continue;
            const float u = static_cast<float>(c) / wSpan;
            const CVector3 uv(u, v, 0.0f);
            row[static_cast<size_t>(c)] =
                newVertex(mesh, CVector3(u * sx + ox, height(r, c) + oy - drop, z), nullptr, &uv);
        }
        if (sides) {
            // A lowered vertex is made only below an existing border vertex, at the same x and z.
            if (row[0].isValid()) {
                const CVector3 uv(0.0f, v, 0.0f);
                row[static_cast<size_t>(w)] = newVertex(mesh, CVector3(ox, height(r, 0) + oy - 0.5f, z), nullptr, &uv);
            }
            if (row[static_cast<size_t>(w) - 1].isValid()) {
                const CVector3 uv(1.0f, v, 0.0f);
                row[static_cast<size_t>(w) + 1] =
                    newVertex(mesh, CVector3(ox + sx, height(r, w - 1) + oy - 0.5f, z), nullptr, &uv);
            }
        }
    };
    // Side walls can meet vertices that the mask left out; such triangles are skipped.
    auto tri = [&](const CPolyVertex& a, const CPolyVertex& b, const CPolyVertex& c) {
        if (a.isValid() && b.isValid() && c.isValid())
            makeFace(mesh, {a, b, c}, nullptr);
    };
    // Triangles between P and Q gated by the mask row; sides only between grid rows.
    auto band = [&](const std::vector<CPolyVertex>& P, const std::vector<CPolyVertex>& Q, int cellRow, bool sides) {
        for (int c = 0; c + 1 < w; ++c) {
            // An enabled cell has all four corners, since vertexWanted checks the cells around
            // each vertex. That is why these two faces need no validity test.
            if (!cell(cellRow, c))
                continue;
            const size_t i = static_cast<size_t>(c);
            makeFace(mesh, {P[i], P[i + 1], Q[i]}, nullptr);
            makeFace(mesh, {Q[i], P[i + 1], Q[i + 1]}, nullptr);
        }
        if (sides) {
            const size_t W = static_cast<size_t>(w);
            tri(P[W], P[0], Q[W]);
            tri(Q[W], P[0], Q[0]);
            tri(P[W - 1], P[W + 1], Q[W - 1]);
            tri(Q[W - 1], P[W + 1], Q[W + 1]);
        }
    };

    const bool skirt = info.skirt;
    // The front wall joins a lowered copy of row 0 to row 0 itself at the same z, gated by cell
    // row 0. It comes first so that the real row ends up in previous for the main loop.
    if (skirt) {
        fillRow(previous, 0, oz, 0.0f, 0.5f, false);
        fillRow(current, 0, oz, 0.0f, 0.0f, true);
        band(previous, current, 0, false);
        std::swap(previous, current);
    } else {
        fillRow(previous, 0, oz, 0.0f, 0.0f, false);
    }
    for (int r = 1; r < h; ++r) {
        const float v = static_cast<float>(r) / hSpan;
        fillRow(current, r, v * sz + oz, v, 0.0f, skirt);
        band(previous, current, r - 1, skirt);
        std::swap(previous, current);
    }
    if (skirt) {
        // The back wall continues the strip from the last row down to its lowered copy. A 3 x 2
        // height array without a mask gives 16 vertices and 16 triangles with the skirt, against 6
        // and 4 without it.
        fillRow(current, h - 1, sz + oz, 1.0f, 0.5f, false);
        band(previous, current, h - 2, false);
    }
}

void makeCirclePoints(CPolyMesh* mesh, const SPlaneInfo& info, CPolyVertexList& out)
{
    const int count = info.nu;
    // The first point is not repeated at the end. A count of 4 gives about (1, 0.5), (0.5, 1), (0,
    // 0.5) and (0.5, 0); zero or less adds nothing. Points are appended to whatever out already
    // holds.
    for (int i = 0; i < count; ++i) {
        const double a = 2.0 * 3.14159265358979323846 * i / count;
        const CVector3 q(static_cast<float>(0.5 + 0.5 * std::cos(a)), static_cast<float>(0.5 + 0.5 * std::sin(a)),
                         0.0f);
        out.push_back(newVertex(mesh, info.getPosition(q), nullptr, nullptr));
    }
}
