/*
 * Finds where a position lies on a polyline, measured as distance walked from the first vertex,
 * and turns such a distance back into a point. The follow functions join the two: they search near
 * the parameter of the previous call, store the new one in the caller's variable and answer the
 * point an offset further on. That variable is the only state carried between calls, so each
 * follower needs its own.
 */
#include "ai/Paths.h"

#include <cmath>

#include "ai/AIAccess.h"

namespace QelAI {

namespace {

// Farther than any point of a path.
constexpr float kFar = 1e10f;

} // namespace

SegmentPoint closestOnSegment(const CVector3& start, const CVector3& end, const CVector3& point)
{
    const float toStart = (point - start).length();
    const float toEnd = (point - end).length();
    CVector3 direction = end - start;
    const float length = direction.length();
    // Below the normalising threshold the direction stays as it is: a
    // zero-length segment gives k = 0 and its start as the nearest point.
    direction.normalize();
    // Signed distance of the point's foot from the start. From (0,0,0) to (10,0,0), the point
    // (3,4,0) gives k = 3 and distance 4; (-3,4,0) gives k = -3, so the line drops out and the
    // start answers with distance 5.
    const float k = direction.dotProduct(point - start);
    const float toLine = k >= 0 && k <= length ? (point - (start + direction * k)).length() : kFar;
    if (toEnd > toStart && toLine > toStart)
        return {0.0f, toStart};
    if (toEnd < toStart && toEnd < toLine)
        return {length, toEnd};
    return {k, toLine};
}

float PolyPath::findParameter(const CVector3& position, float lastParameter, float window)
{
    float best = kFar;
    float result = 0;
    float along = 0;
    const int segments = getVertexCount() - 1;
    for (int i = 0; i < segments; ++i) {
        const SegmentPoint nearest = closestOnSegment(getVertex(i), getVertex(i + 1), position);
        const float parameter = along + nearest.parameter;
        // The strict comparison keeps the earlier segment when two are equally near.
        if (nearest.distance < best && (lastParameter < 0 || std::abs(lastParameter - parameter) < window)) {
            result = parameter;
            best = nearest.distance;
        }
        along += getSegmentLength(i);
    }
    return result;
}

CVector3 PolyPath::positionAt(float parameter)
{
    const int n = getVertexCount();
    if (n <= 0)
        return CVector3(0, 0, 0);
    if (parameter < 0)
        return getVertex(0);
    int i = 0;
    // With segments of 10 and 5, parameter 12 leaves 2 on the second segment, 0.4 of its length;
    // 10 stays on the first and gives its end; 20 runs off and gives the last vertex.
    while (i < n - 1 && getSegmentLength(i) < parameter) {
        parameter -= getSegmentLength(i);
        ++i;
    }
    if (i >= n - 1)
        return getVertex(n - 1);
    const float length = getSegmentLength(i);
    // Only a parameter of 0 stops on a zero-length segment: its start.
    if (!(length > 0))
        return getVertex(i);
    const CVector3 from = getVertex(i);
    return from + (getVertex(i + 1) - from) * (parameter / length);
}

ArrayPolyPath::ArrayPolyPath(const Array<CVector3>& vertices) : m_vertices(vertices.size())
{
    for (int i = 0; i < vertices.size(); ++i)
        m_vertices[i] = vertices[i];
    measure();
}

ArrayPolyPath::ArrayPolyPath(const std::vector<CVector3>& vertices) : m_vertices(static_cast<int>(vertices.size()))
{
    for (int i = 0; i < m_vertices.size(); ++i)
        m_vertices[i] = vertices[static_cast<size_t>(i)];
    measure();
}

void ArrayPolyPath::measure()
{
    const int n = m_vertices.size();
    // A path of no or one vertex has no segments; the test keeps the size from becoming -1.
    m_lengths = Array<float>(n > 1 ? n - 1 : 0);
    for (int i = 0; i + 1 < n; ++i)
        m_lengths[i] = (m_vertices[i + 1] - m_vertices[i]).length();
}

CVector3 ArrayPolyPath::getVertex(int index)
{
    return index >= 0 && index < m_vertices.size() ? m_vertices[index] : CVector3(0, 0, 0);
}

float ArrayPolyPath::getSegmentLength(int index)
{
    return index >= 0 && index < m_lengths.size() ? m_lengths[index] : 0.0f;
}

CVector3 followPath(FullAccess& access, Path& path, float offset, float& parameter)
{
    // Stores the nearest point's parameter, not the target's, so the next window is centred on the
    // entity. Offset 2 and parameter 10 search between 7 and 13.
    parameter = path.findParameter(access.getPosition(), parameter, 1.5f * offset);
    return path.positionAt(parameter + offset);
}

CVector3 followPathPredicted(FullAccess& access, Path& path, float offset, float predictionTime, float& parameter)
{
    const CVector3 ahead = access.getPosition() + access.getVelocity() * predictionTime;
    parameter = path.findParameter(ahead, parameter, 1.5f * offset);
    return path.positionAt(parameter + offset);
}

} // namespace QelAI
