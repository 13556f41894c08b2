// Paths of the AI, parameterised by arc length from their first vertex, and
// the functions that turn a path and an entity into a target ahead of the
// entity on it. A polyline path answers through its vertices and segment
// lengths; ArrayPolyPath owns both arrays. Paths do not change once made.
//
// Degenerate input gives defined answers: a path without vertices answers
// the zero vector, a zero-length segment is skipped by the search (its
// nearest point is its start) and never divided by.
#pragma once

#include <vector>

#include "containers/Array.h"
#include "core/QelOB.h"
#include "math/Vector.h"

namespace QelAI {

class FullAccess;

class Path : public ReferenceQelOB {
public:
    // The parameter of the point of the path nearest to the position; with
    // a last parameter of 0 or more only points whose parameter lies less
    // than the window away from it count. 0 when nothing counts.
    virtual float findParameter(const CVector3& position, float lastParameter, float window) = 0;
    // The point of the path at the parameter, clamped to its ends.
    virtual CVector3 positionAt(float parameter) = 0;
};

class PolyPath : public Path {
public:
    float findParameter(const CVector3& position, float lastParameter, float window) override;
    CVector3 positionAt(float parameter) override;

    virtual CVector3 getVertex(int index) = 0;
    // The distance from vertex index to vertex index + 1.
    virtual float getSegmentLength(int index) = 0;
    virtual int getVertexCount() = 0;
};

class ArrayPolyPath : public PolyPath {
public:
    // Copies the vertices in order and measures the segments between them.
    explicit ArrayPolyPath(const Array<CVector3>& vertices);
    explicit ArrayPolyPath(const std::vector<CVector3>& vertices);

    // Indexes outside the path answer the zero vector and 0.
    CVector3 getVertex(int index) override;
    float getSegmentLength(int index) override;
    int getVertexCount() override { return m_vertices.size(); }

private:
    void measure();

    Array<CVector3> m_vertices;
    Array<float> m_lengths;
};

// The nearest point of the segment from start to end to the point: its
// parameter along the segment (0 at the start, the segment length at the
// end) and its distance from the point.
struct SegmentPoint {
    float parameter;
    float distance;
};
SegmentPoint closestOnSegment(const CVector3& start, const CVector3& end, const CVector3& point);

// The target on the path offset ahead of the entity's nearest point, the
// search kept within 1.5 offsets of the running parameter (negative: the
// whole path), which is updated. Start with a negative parameter.
CVector3 followPath(FullAccess& access, Path& path, float offset, float& parameter);
// As followPath for where the entity's velocity takes it in the prediction
// time.
CVector3 followPathPredicted(FullAccess& access, Path& path, float offset, float predictionTime, float& parameter);

} // namespace QelAI
