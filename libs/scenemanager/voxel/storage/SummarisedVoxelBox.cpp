/*
 * Builds and answers the table of leaf cubes that hold one value. The builder clips its box to
 * whole cubes inside the array, takes each as uniform, and clears the mark when a column brings a
 * differing cell. Nothing reaches the target before finish, which hands over the table with the
 * array's address. From then on summary compares that address and the origin before it gives the
 * table out.
 */
#include "voxel/storage/SummarisedVoxelBox.h"

#include <algorithm>

namespace {

// Division truncates towards zero, so negative values are shifted first: -8 gives -(15 / 8) = -1
// and -9 gives -(16 / 8) = -2.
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

CCubeSummaryBuilder::CCubeSummaryBuilder(CSummarisedVoxelBox* target, const CIntBox& box) : m_target(target)
{
    constexpr int n = CSummarisedVoxelBox::kCubeEdge;
    target->dropSummary();
    const Array3DY<TOstrelData>& a = target->m_array;
    const CIVector3& o = target->m_origin;
    // The box clipped to the array, in whole cubes.
    const CIVector3 lo(std::max(box.m_min.x, o.x), std::max(box.m_min.y, o.y), std::max(box.m_min.z, o.z));
    const CIVector3 hi(std::min(box.m_max.x, o.x + a.width()), std::min(box.m_max.y, o.y + a.height()),
                       std::min(box.m_max.z, o.z + a.depth()));
    // Minima round up and maxima round down, so cubes cut by the box drop out: voxels 3 to 20
    // leave cube 1 alone, voxels 8 to 16.
    const CIntBox cubes(ceilCube(lo.x), ceilCube(lo.y), ceilCube(lo.z), floorCube(hi.x), floorCube(hi.y),
                        floorCube(hi.z));
    // With m_summary left null, column and finish do nothing.
    if (!a.getData() || cubes.width() <= 0 || cubes.height() <= 0 || cubes.depth() <= 0)
        return;
    m_summary = std::make_shared<SCubeSummary>();
    const size_t count = size_t(cubes.width()) * size_t(cubes.height()) * size_t(cubes.depth());
    m_summary->uniform.assign(count, 1);
    m_summary->values.assign(count, TOstrelData());
    m_summary->cubes = cubes;
    m_summary->origin = o;
    m_voxels = CIntBox(cubes.m_min.x * n, cubes.m_min.y * n, cubes.m_min.z * n, cubes.m_max.x * n, cubes.m_max.y * n,
                       cubes.m_max.z * n);
}

void CCubeSummaryBuilder::addColumn(int x, int z, const TOstrelData* cells)
{
    constexpr int n = CSummarisedVoxelBox::kCubeEdge;
    SCubeSummary& s = *m_summary;
    const CIntBox& c = s.cubes;
    const size_t row = size_t(c.width());
    const size_t layer = row * size_t(c.height());
    // The index of the column's lowest cube. Adding row then climbs one cube in y, as x is the
    // inner index and y the next.
    size_t at = size_t(floorCube(z) - c.m_min.z) * layer + size_t(floorCube(x) - c.m_min.x);
    // The cube's corner column comes first: it gives the value the others
    // are compared with.
    const bool corner = x % n == 0 && z % n == 0;
    for (int y = m_voxels.m_min.y; y < m_voxels.m_max.y; y += n, at += row) {
        const TOstrelData* cube = cells + y;
        if (corner)
            s.values[at] = cube[0];
        // A cube once found mixed stays mixed, so its later columns are not compared.
        if (!s.uniform[at])
            continue;
        const TOstrelData v = s.values[at];
        bool same = true;
        for (int k = 0; k < n; ++k)
            same = same && cube[k] == v;
        if (!same)
            s.uniform[at] = 0;
    }
}

void CCubeSummaryBuilder::finish()
{
    if (!m_summary)
        return;
    // The move empties the builder, so a second finish changes nothing.
    m_target->m_summary = std::move(m_summary);
    m_target->m_summaryData = m_target->m_array.getData();
}

bool SCubeSummary::uniformCube(const CIVector3& corner, TOstrelData* value) const
{
    constexpr int n = CSummarisedVoxelBox::kCubeEdge;
    // A negative multiple of 8 also leaves remainder 0, so corners below zero pass.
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
