#include "voxel/storage/SummarisedVoxelBox.h"

#include <algorithm>

namespace {

int floorCube(int v) { return v >= 0 ? v / CSummarisedVoxelBox::kCubeEdge : -((-v + 7) / CSummarisedVoxelBox::kCubeEdge); }
int ceilCube(int v) { return -floorCube(-v); }

} // namespace

void CSummarisedVoxelBox::dropSummary()
{
    m_summary = nullptr;
    m_summaryData = nullptr;
}

std::shared_ptr<const SCubeSummary> CSummarisedVoxelBox::summary() const
{
    if (!m_summary || m_summaryData != m_array.getData() || !(m_summary->origin == m_origin))
        return nullptr;
    return m_summary;
}

bool CSummarisedVoxelBox::uniformCube(const CIVector3& corner, TOstrelData* value) const
{
    const std::shared_ptr<const SCubeSummary> s = summary();
    return s && s->uniformCube(corner, value);
}

void CSummarisedVoxelBox::summariseCubes(const CIntBox& box)
{
    dropSummary();
    constexpr int n = kCubeEdge;
    const Array3DY<TOstrelData>& a = m_array;
    // The box clipped to the array, in whole cubes.
    const CIVector3 lo(std::max(box.m_min.x, m_origin.x), std::max(box.m_min.y, m_origin.y),
                       std::max(box.m_min.z, m_origin.z));
    const CIVector3 hi(std::min(box.m_max.x, m_origin.x + a.width()), std::min(box.m_max.y, m_origin.y + a.height()),
                       std::min(box.m_max.z, m_origin.z + a.depth()));
    const CIntBox cubes(ceilCube(lo.x), ceilCube(lo.y), ceilCube(lo.z), floorCube(hi.x), floorCube(hi.y),
                        floorCube(hi.z));
    if (!a.getData() || cubes.width() <= 0 || cubes.height() <= 0 || cubes.depth() <= 0)
        return;
    auto made = std::make_shared<SCubeSummary>();
    const size_t count = size_t(cubes.width()) * size_t(cubes.height()) * size_t(cubes.depth());
    made->uniform.assign(count, 0);
    made->values.assign(count, TOstrelData());
    const TOstrelData* data = a.getData();
    size_t at = 0;
    for (int cz = cubes.m_min.z; cz < cubes.m_max.z; ++cz)
        for (int cy = cubes.m_min.y; cy < cubes.m_max.y; ++cy)
            for (int cx = cubes.m_min.x; cx < cubes.m_max.x; ++cx, ++at) {
                const int64_t x0 = int64_t(cx) * n - m_origin.x, y0 = int64_t(cy) * n - m_origin.y,
                              z0 = int64_t(cz) * n - m_origin.z;
                const TOstrelData* first = data + (z0 * a.getSliceLength() + x0 * a.getLineLength() + y0);
                const TOstrelData v = *first;
                bool same = true;
                for (int z = 0; z < n && same; ++z)
                    for (int x = 0; x < n && same; ++x) {
                        const TOstrelData* s = first + (int64_t(z) * a.getSliceLength() + int64_t(x) * a.getLineLength());
                        for (int y = 0; y < n; ++y)
                            same = same && s[y] == v;
                    }
                made->uniform[at] = same ? 1 : 0;
                made->values[at] = v;
            }
    made->cubes = cubes;
    made->origin = m_origin;
    m_summary = std::move(made);
    m_summaryData = data;
}

bool SCubeSummary::uniformCube(const CIVector3& corner, TOstrelData* value) const
{
    constexpr int n = CSummarisedVoxelBox::kCubeEdge;
    if (corner.x % n != 0 || corner.y % n != 0 || corner.z % n != 0)
        return false;
    const CIVector3 c(floorCube(corner.x), floorCube(corner.y), floorCube(corner.z));
    if (!cubes.contains(c))
        return false;
    const size_t at = (size_t(c.z - cubes.m_min.z) * size_t(cubes.height()) + size_t(c.y - cubes.m_min.y)) *
                          size_t(cubes.width()) +
                      size_t(c.x - cubes.m_min.x);
    if (!uniform[at])
        return false;
    *value = values[at];
    return true;
}
