/*
 * Walks the octree inside a box and finds the cubes whose corner cells are partly open and partly
 * closed, which carry the surface bit 0x20. The selection methods pass each node or voxel that
 * already has that bit to reduce, which samples the neighbours through a cached lookup, corrects
 * the cube's own flags and queues neighbouring cubes that are mixed too. The queue is applied in
 * finish, after the walk, so start has to run first: it sizes the grids that keep a cube from
 * being queued twice and empties the queue. Grids and queue are recycled between visitors on the
 * main thread.
 */
#include "voxel/jobs/ReduceVoxelArray.h"

#include <algorithm>

#include "core/QelOB.h"
#include "voxel/jobs/RecalcVoxelArray.h"
#include "voxel/storage/RootNode.h"

namespace {

// Closed means a density from 0.9999 to 2.0, or anything above 2.0 that carries 0x0800. A density
// of 2.5 is therefore open without that flag and closed with it, while 0.5 is open either way.
inline bool isOpen(const SPropertyRecord& r)
{
    return (r.m_density > 2.0f && !(r.m_updateFlags0 & 0x0800)) || r.m_density < 0.9999f;
}

// Children whose summary lacks the surface bit are not entered.
int32_t surfaceChildren(int32_t mask, const STraverseNodeInfo* info)
{
    // Bit i of the mask stands for child i: a mask of 0xFF where just children 0 and 3 have 0x20
    // comes out as 0x09.
    for (int i = 0; i < 8; ++i)
        if (!(info->childFlags[i] & 0x20))
            mask &= ~(1 << i);
    return mask;
}

} // namespace

// The grids and queues that visitors gone left for the next ones (main
// thread only). Lives for the whole run: visitors may go during exit.
std::vector<std::unique_ptr<COzeReduceVoxelArray::SWalkScratch>>& COzeReduceVoxelArray::spareScratch()
{
    static auto* spare = new std::vector<std::unique_ptr<SWalkScratch>>;
    return *spare;
}

namespace {

// A named array at namespace scope, because a string literal cannot itself be a template argument.
constexpr char16_t kReduceName[] = u"COzeReduceVoxelArray";

} // namespace

// The cast leaves m_engine null for no engine or one of another kind; reduce and selectsBelow then
// go by the level range instead of the record's limits.
COzeReduceVoxelArray::COzeReduceVoxelArray(CVoxelWorldController* controller, COzeRootNode* root,
                                           const CIntBox& box, int lowestLevel, int highestLevel,
                                           CVoxelRecalcEngine* engine, bool mark)
    : COzeOctreeTraverse(sharedOperationName<kReduceName>()), m_lowestLevel(lowestLevel), m_highestLevel(highestLevel),
      m_engineHold(engine), m_engine(dynamic_cast<const COzeSuperSpeedRecalc*>(engine)), m_controller(controller),
      m_root(root), m_mark(mark ? 1 : 0)
{
    m_modifies = true;
    // Must come before the choice of scratch below, which compares grid sizes with m_box.
    setBox(box, false);
    std::vector<std::unique_ptr<SWalkScratch>>& spare = spareScratch();
    if (!spare.empty() && isMainThread()) {
        // Preferably grids of the sizes start gives this box (no new ones).
        const CIVector3 w = m_box.size();
        // Without a grid of matching size the last spare is taken, and start resizes it.
        size_t pick = spare.size() - 1;
        for (size_t i = 0; i < spare.size(); ++i)
            if (spare[i]->done[0].width() == w.x + 5 && spare[i]->done[0].height() == w.y + 5 &&
                spare[i]->done[0].depth() == w.z + 5)
                pick = i;
        m_walk = std::move(spare[pick]);
        spare.erase(spare.begin() + std::ptrdiff_t(pick));
    } else {
        m_walk = std::make_unique<SWalkScratch>();
        m_walk->queue.reserve(kQueueStart);
    }
}

COzeReduceVoxelArray::~COzeReduceVoxelArray()
{
    std::vector<std::unique_ptr<SWalkScratch>>& spare = spareScratch();
    const Array3DYBin& grid = m_walk->done[0];
    // The first grid is the largest, since start halves the box for each further level, so its
    // cell count alone decides whether the set is worth keeping. A set that is not handed over is
    // freed with the visitor.
    const long cells = long(grid.width()) * grid.height() * grid.depth();
    if (spare.size() < kSpareScratch && cells <= kSpareCellsKeep && isMainThread()) {
        m_walk->queue.clear();
        spare.push_back(std::move(m_walk));
    }
}

void COzeReduceVoxelArray::setBox(const CIntBox& box, bool grow)
{
    m_box = box;
    if (grow)
        m_box.expandSize(4, 4, 4);
    // The widest cube given to reduce has edge 16. Its samples begin one edge below its corner p
    // and end before p + 48, which is where the margins of 32 and 48 come from.
    m_targetBox = CIntBox(m_box.m_min.x - 32, m_box.m_min.y - 32, m_box.m_min.z - 32, m_box.m_max.x + 48,
                          m_box.m_max.y + 48, m_box.m_max.z + 48);
}

void COzeReduceVoxelArray::start()
{
    COzeOctreeTraverse::start();
    CIVector3 w = m_box.size();
    for (int b = 0; b < kDoneLevels; ++b) {
        // Five extra cells per axis leave room for the neighbours queued around the box. An x size
        // of 10 gives grids of 15, 10, 7 and then 6 cells; an empty axis counts as 1.
        m_walk->done[b].setSize(w.x > 0 ? w.x + 5 : 6, w.y > 0 ? w.y + 5 : 6, w.z > 0 ? w.z + 5 : 6);
        m_walk->done[b].clear();
        w = CIVector3(std::max(w.x / 2, 1), std::max(w.y / 2, 1), std::max(w.z / 2, 1));
    }
    m_cache = m_root ? &m_root->getRepresentativeCache(m_cacheChoice == 0 ? 1 : 0) : nullptr;
    if (m_cache)
        m_cache->newGeneration();
    m_scratch = SPropertyRecord();
    m_walk->queue.clear();
    // clear() keeps a vector's capacity, so after an unusually large walk the storage is swapped
    // away and a smaller one reserved.
    if (m_walk->queue.capacity() > kQueueKeep) {
        std::vector<SUpdateVoxelData>().swap(m_walk->queue);
        m_walk->queue.reserve(kQueueKeep);
    }
    m_removed = 0;
}

void COzeReduceVoxelArray::finish()
{
    // Without a root the limit is 0 and every entry is skipped before m_root is used.
    const int top = m_root ? m_root->getSegmentEdgeY() : 0;
    for (const SUpdateVoxelData& u : m_walk->queue) {
        if (u.size > 8 || u.y < 0 || u.y >= top)
            continue; // wider cubes are left to the mesher's own tests
        const CIVector3 p(u.x, u.y, u.z);
        if (m_root->getBigSegment(m_root->voxelToBigSegment(p)))
            m_root->setVoxelFlags(p, u.size, uint16_t(m_mark | 0x20), true);
    }
    COzeOctreeTraverse::finish();
}

// The reference points into the cache entry or to m_scratch, and a later call may overwrite it;
// read it at once, as reduce does.
const SPropertyRecord& COzeReduceVoxelArray::representative(int level, const CIVector3& p, int width)
{
    if (!m_cache || !m_root) {
        m_scratch = SPropertyRecord();
        return m_scratch;
    }
    auto& e = m_cache->entryAt(level, p.x, p.y, p.z);
    if (m_cache->isValid(e, p.x, p.y, p.z))
        return e.value;
    SPropertyRecord r;
    // A big segment that is not loaded has no representative (open).
    if (p.y < 0 || p.y >= m_root->getSegmentEdgeY() || m_root->getBigSegment(m_root->voxelToBigSegment(p)))
        m_root->lookupVoxel(p, nullptr, &r, width);
    m_cache->store(e, p.x, p.y, p.z, r);
    return e.value;
}

// True means the caller should not queue the cube: it is already marked, or lies beyond the grid.
// The shift by two edges keeps indices from going negative just below the box: at b = 1 with a box
// minimum of 10, c.x = 8 gives (8 + 4 - 10) >> 1 = 1, while c.x = 4 gives -1 and is refused.
bool COzeReduceVoxelArray::testAndSetDone(int b, const CIVector3& c)
{
    const int a = 1 << b;
    const int x = (c.x + 2 * a - m_box.m_min.x) >> b;
    const int y = (c.y + 2 * a - m_box.m_min.y) >> b;
    const int z = (c.z + 2 * a - m_box.m_min.z) >> b;
    Array3DYBin& done = m_walk->done[b];
    if (x < 0 || y < 0 || z < 0 || x >= done.width() || y >= done.height() || z >= done.depth())
        return true; // beyond the grids: outside what this walk reduces
    return done.testAndSet(x, y, z);
}

// Handles one cube with low corner p, edge a and level b. header supplies the density and the
// gating flags, while changes go to *own, so the two may be different words of one record.
void COzeReduceVoxelArray::reduce(uint16_t* own, const SPropertyRecord& header, const CIVector3& p, int a, int b)
{
    // With a record, cubes whose corner lies in its limit for this level are skipped; otherwise
    // the level must be in the range from m_lowestLevel up to, but not including, m_highestLevel.
    if (m_engine) {
        if (b < m_engine->m_levelCount && size_t(b) < m_engine->m_reduceLimits.size() &&
            m_engine->m_reduceLimits[size_t(b)].contains(p))
            return;
    } else if (b < m_lowestLevel || b >= m_highestLevel) {
        return;
    }
    if (!(header.m_updateFlags0 & 0x20) || b > 4)
        return;
    // Index 1 is the cube itself, so each axis covers offsets of -1 to 2 edges: p.x = 32 with a =
    // 8 samples 24, 32, 40 and 48. That is enough for the 2 x 2 x 2 test of the cube and of all 26
    // neighbours.
    bool open[4][4][4];
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                if (i == 1 && j == 1 && k == 1) {
                    open[i][j][k] = isOpen(header);
                    continue;
                }
                const CIVector3 q(p.x + (i - 1) * a, p.y + (j - 1) * a, p.z + (k - 1) * a);
                open[i][j][k] = isOpen(representative(b, q, a));
            }
    // Compares the eight cells of the block whose low corner is (i, j, k); the bits of c choose
    // the axes to step along. Indices must stay at 2 or below, since it reads one further.
    auto mixed = [&](int i, int j, int k) {
        const bool first = open[i][j][k];
        for (int c = 1; c < 8; ++c)
            if (open[i + (c & 1)][j + ((c >> 1) & 1)][k + ((c >> 2) & 1)] != first)
                return true;
        return false;
    };
    const bool surface = mixed(1, 1, 1);
    bool cleared = false;
    if (!surface) {
        if (*own & 0x20) {
            ++m_removed;
            uint16_t clear = 0x20;
            // 0x0001 goes along with the surface bit unless 0x0800 or 0x0080 holds it.
            if (!(*own & (0x0800 | 0x0080)))
                clear |= 0x0001;
            *own = uint16_t(*own & ~clear);
            cleared = true;
        }
    } else {
        *own = uint16_t(*own | m_mark | 0x20);
    }
    int queued = 0;
    for (int oz = -1; oz <= 1; ++oz)
        for (int oy = -1; oy <= 1; ++oy)
            for (int ox = -1; ox <= 1; ++ox) {
                if (ox == 0 && oy == 0 && oz == 0)
                    continue;
                // Tested before the done grid, so a neighbour that is not mixed is never marked
                // there.
                if (!mixed(ox + 1, oy + 1, oz + 1))
                    continue;
                const CIVector3 c(p.x + ox * a, p.y + oy * a, p.z + oz * a);
                if (testAndSetDone(b, c))
                    continue;
                m_walk->queue.push_back(SUpdateVoxelData{c.x, c.y, c.z, a});
                ++queued;
            }
    // When the surface bit was removed and this call queued no neighbour, 0x0001 goes even if
    // 0x0800 or 0x0080 kept it above. Neighbours queued by earlier calls do not count.
    if (cleared && queued == 0)
        *own = uint16_t(*own & ~0x0001);
    if (m_cache)
        m_cache->invalidateFrom(b, p.x, p.y, p.z);
}

// Asks about the children, hence level - 1: a node at exactly m_levelCount has children the record
// covers, and is not entered if its box lies inside their limit.
bool COzeReduceVoxelArray::selectsBelow(int level, const CIntBox& box) const
{
    if (m_engine) {
        const int below = std::max(level - 1, 0);
        return !(level <= m_engine->m_levelCount && size_t(below) < m_engine->m_reduceLimits.size() &&
                 boxInside(box, m_engine->m_reduceLimits[size_t(below)]));
    }
    return level > m_lowestLevel;
}

void COzeReduceVoxelArray::selectChildren(COzeInnerNode* node, STraverseNodeInfo* info)
{
    if (voxeljobs::outsideUpdateList(m_updateList.get(), info))
        return;
    const CIntBox& cube = *info->box;
    // The node's own flags are settled before its children are chosen, and wider nodes are still
    // entered without being reduced.
    if (cube.width() < 32 && (node->m_summary.m_updateFlags0 & 0x20))
        reduce(&node->m_summary.m_updateFlags1, node->m_summary, cube.m_min, cube.width(), info->level);
    info->mask = surfaceChildren(childMaskOf(m_box, cube), info);
}

void COzeReduceVoxelArray::visitSingleLeaf(COzeSingleNode* /*leaf*/, STraverseNodeInfo* info)
{
    info->descend = true;
}

int COzeReduceVoxelArray::visitFullLeaf(COzeFullNode* /*leaf*/, STraverseNodeInfo* info)
{
    info->descend = true;
    return 0;
}

void COzeReduceVoxelArray::processNode(CSysIProperty* node, STraverseNodeInfo* info)
{
    if (voxeljobs::outsideUpdateList(m_updateList.get(), info))
        return;
    const CIntBox& cube = *info->box;
    if (cube.width() < 32 && (node->m_record.m_updateFlags0 & 0x20))
        reduce(node->getMarkFlags(), node->m_record, cube.m_min, cube.width(), info->level);
    info->propertyOps |= kPropertySimplify;
    info->mask = selectsBelow(info->level, cube) ? surfaceChildren(childMaskOf(m_box, cube), info) : 0;
}

int COzeReduceVoxelArray::processVoxel(SVoxelProperty* entry, const CIVector3& position, const TOstrelData* /*cell*/,
                                       STraverseLeafInfo* /*leafInfo*/)
{
    SPropertyRecord header;
    // Scales the stored density to the range isOpen expects: 127 becomes 1.0, which is closed, and
    // 126 about 0.992, which is open.
    header.m_density = float(entry->density) / 127.0f;
    header.m_updateFlags0 = entry->flags;
    header.m_updateFlags1 = entry->flags;
    header.m_shapeClass = entry->material;
    uint16_t own = entry->flags;
    reduce(&own, header, position, 1, 0);
    return 100;
}
