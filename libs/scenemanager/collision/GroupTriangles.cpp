/*
 * Flattens a group's collision geometry into one vertex list with triangle indices and materials,
 * then feeds it to a triangle sender. Pieces are first gathered from the children and then merged,
 * with each piece's indices shifted past the vertices already stored. The lists are rebuilt on
 * every request, so nothing is cached between calls.
 */
#include "collision/GroupTriangles.h"

#include <cmath>

#include "scenegraph/Group.h"

namespace {

float length(const CVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

CVector3 cross(const CVector3& a, const CVector3& b)
{
    return CVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Keeps the lists in step: triangle t owns indices 3t to 3t + 2 and materials[t].
void addTriangle(SGroupTriangles& out, int a, int b, int c, CQelPHMaterial* material)
{
    out.indices.push_back(a);
    out.indices.push_back(b);
    out.indices.push_back(c);
    out.materials.push_back(material);
}

} // namespace

void collectCollisionTriangles(const std::vector<SCollisionGeometry>& pieces, SGroupTriangles& out)
{
    for (const SCollisionGeometry& piece : pieces) {
        if (piece.kind == SCollisionGeometry::None)
            continue;
        // Taken before the insert, so it is the offset of this piece's first vertex. After a
        // four-corner polygon the next piece starts at 4.
        const int w = static_cast<int>(out.vertices.size());
        const std::vector<CVector3>& p = piece.positions;
        const int count = static_cast<int>(p.size());
        out.vertices.insert(out.vertices.end(), p.begin(), p.end());
        if (piece.kind == SCollisionGeometry::Polygon) {
            // A quad at offset 4 yields (6, 5, 4) and (7, 6, 4). Fewer than three corners yield no
            // triangle, though their vertices stay in the list. The cross product's length is
            // twice the triangle's area.
            for (int j = 2; j < count; ++j)
                if (length(cross(p[j - 1] - p[0], p[j] - p[0])) >= 0.00001f)
                    addTriangle(out, w + j, w + j - 1, w, piece.material);
            continue;
        }
        const size_t triangles = piece.triangles.size() / 3;
        for (size_t t = 0; t < triangles; ++t) {
            const int a = piece.triangles[3 * t], b = piece.triangles[3 * t + 1], c = piece.triangles[3 * t + 2];
            // Triangles that point outside the model's vertices are left out.
            if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count)
                continue;
            // The size test comes first so that a triangle without a stored normal is dropped
            // before the lookup.
            if (t >= piece.normals.size() || length(piece.normals[t]) < 0.001f)
                continue;
            addTriangle(out, w + c, w + b, w + a, piece.material);
        }
    }
}

void collectGroupTriangles(CGroup* group, SGroupTriangles& out)
{
    if (!group)
        return;
    std::vector<SCollisionGeometry> pieces;
    for (int i = 0; i < group->getChildCount(); ++i)
        if (auto* geometry = dynamic_cast<ICollisionGeometry*>(group->getChild(i))) {
            // A new piece has kind None, so a child that fills in nothing is passed over by the
            // merge.
            pieces.emplace_back();
            geometry->getCollisionGeometry(pieces.back());
        }
    collectCollisionTriangles(pieces, out);
}

void CGroupTriangleSource::collectTriangles(const CBox&, CTriSender* sender)
{
    if (!sender)
        return;
    SGroupTriangles triangles;
    collectGroupTriangles(m_group, triangles);
    const std::vector<CVector3>& v = triangles.vertices;
    for (size_t t = 0; t < triangles.materials.size(); ++t)
        sender->sendTriangle(v[triangles.indices[3 * t]], v[triangles.indices[3 * t + 1]],
                             v[triangles.indices[3 * t + 2]], triangles.materials[t], 0, static_cast<int>(t));
}
