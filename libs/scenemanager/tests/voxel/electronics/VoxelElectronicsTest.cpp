/*
 * Drives the voxel wiring net through its public calls and checks the blocks, islands, connectors
 * and streamed bytes that result. Wires go in as boxes: a box may merge with a neighbour or be cut
 * by a newer one, and touching blocks share an island whose connection carries the logic signal.
 * The fixture builds one net over three neighbouring segments, and the helpers look up blocks and
 * islands by voxel, so checks follow the net's current state. The later tests run a small circuit,
 * save and reload a segment, feed it damaged records, and compare random edits with components
 * found by a separate script.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/LogCapture.h"
#include "io/MemoryStream.h"
#include "logic/QelLogic.h"
#include "support/RecordingEntityControl.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "voxel/electronics/VoxelElectronics.h"

namespace {

// Node position for wire that belongs to no node. Such wire gets no connector, and its y of -1
// comes back as m_nodeY after a reload.
const CIVector3 kPlain(0, -1, 0);

// The max corner is exclusive: voxel(9, 0, 10) covers x from 9 up to 10, so it touches voxel(10,
// 0, 10) without overlapping it.
CIntBox voxel(int x, int y, int z) { return CIntBox(x, y, z, x + 1, y + 1, z + 1); }

// Segments are 1024 voxels wide in x and z, so the three made in SetUp cover x from -1024 to 2048
// and z from 0 to 1024. Wire outside that range needs a further segment from local().
class ElectronicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        entities = new scenetest::RecordingEntityControl();
        // The net gets a raw pointer here, so the recorder has to exist first.
        net = new CGlobalVoxelElectronic(entities.get());
        // The index in locals is the segment's x plus one: locals[0] is segment -1, locals[1] is
        // segment 0, locals[2] is segment 1.
        for (int x = -1; x <= 1; ++x)
            locals.push_back(local(CIVector2(x, 0)));
    }
    // Goes over whatever locals holds at the end, including a segment a test has put in place of
    // the first one. Segments kept outside locals are detached by their own test.
    void TearDown() override
    {
        for (auto& l : locals)
            l->detach();
    }
    qel_refptr<CLocalVoxelElectronic> local(const CIVector2& s)
    {
        qel_refptr<CVoxelLocalElectronics> l = net->createLocal(s);
        // The cast is unchecked and relies on createLocal handing out this derived type.
        return qel_refptr<CLocalVoxelElectronic>(static_cast<CLocalVoxelElectronic*>(l.get()));
    }
    // Taking the first hit is enough because blocks do not overlap: a new wire cuts the old one
    // away beneath it. Returns null where the voxel has no wire.
    CWireBlock* blockAt(const CIVector3& v) const
    {
        std::vector<CWireBlock*> found;
        net->collectBlocks(voxel(v.x, v.y, v.z), found);
        return found.empty() ? nullptr : found.front();
    }
    // The raw pointer is good only until the next edit that joins, splits or empties the island,
    // so tests ask again after changing wires.
    CWireIsland* islandAt(const CIVector3& v) const
    {
        CWireBlock* b = blockAt(v);
        return b ? b->m_island.get() : nullptr;
    }
    std::string saved(CLocalVoxelElectronic* l) const
    {
        qel_refptr<CMemoryStream> out(new CMemoryStream(true, 64));
        l->write(out.get(), 21);
        // The length is passed explicitly because the stream is full of zero bytes, which would
        // otherwise end the string early.
        return std::string(reinterpret_cast<const char*>(out->getData()), size_t(out->getLength()));
    }
    // The stream reads from the by-value copy, which outlives it within this call. Zero means the
    // segment was accepted.
    int readInto(CLocalVoxelElectronic* l, std::string bytes) const
    {
        qel_refptr<CMemoryStream> in(new CMemoryStream(bytes.data(), int(bytes.size()), false));
        return l->read(in.get(), 21);
    }
    // Counts recorded calls whose whole text matches, so for voxel (6, 0, 0) just
    // "electronicChanged 6,0,0" adds one.
    int changesAt(const CIVector3& v) const
    {
        const std::string call =
            "electronicChanged " + std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z);
        int n = 0;
        for (const std::string& c : entities->calls)
            n += c == call;
        return n;
    }

    // Members are destroyed in reverse order: the segments let go first, then the net, and the
    // recorder it points to last.
    qel_refptr<scenetest::RecordingEntityControl> entities;
    qel_refptr<CGlobalVoxelElectronic> net;
    std::vector<qel_refptr<CLocalVoxelElectronic>> locals;
};

} // namespace

// --- boxes

TEST(WireBoxes, SubtractionPieces)
{
    const CIntBox a(0, 0, 0, 10, 10, 10);
    // Pieces is the number of boxes left of a. For the slab, x from 0 to 3 and from 6 to 10
    // remain, which is two boxes of 300 and 400 voxels.
    struct Case {
        CIntBox b;
        size_t pieces;
    } cases[] = {
        {CIntBox(-1, -1, -1, 11, 11, 11), 0}, // contains a
        {CIntBox(3, 3, 3, 6, 6, 6), 6},       // the middle
        {CIntBox(8, -5, -5, 20, 20, 20), 1},  // over the +x face
        {CIntBox(3, -5, -5, 6, 20, 20), 2},   // a slab across
    };
    for (const Case& c : cases) {
        std::vector<CIntBox> pieces;
        subtractBox(a, c.b, pieces);
        EXPECT_EQ(pieces.size(), c.pieces);
        // A right count could still hide a wrong shape, so the pieces must also stay clear of b
        // and add up to what is left of a.
        long volume = 0;
        for (const CIntBox& p : pieces) {
            volume += long(p.m_max.x - p.m_min.x) * (p.m_max.y - p.m_min.y) * (p.m_max.z - p.m_min.z);
            EXPECT_FALSE(p.intersect(c.b));
        }
        // The overlap of a and b runs from the larger minimum to the smaller maximum on each axis.
        // For the +x case that is 2 x 10 x 10 = 200, leaving 800. Each case overlaps a, so no side
        // comes out negative.
        const CIntBox in(std::max(a.m_min.x, c.b.m_min.x), std::max(a.m_min.y, c.b.m_min.y),
                         std::max(a.m_min.z, c.b.m_min.z), std::min(a.m_max.x, c.b.m_max.x),
                         std::min(a.m_max.y, c.b.m_max.y), std::min(a.m_max.z, c.b.m_max.z));
        const long cut = long(in.m_max.x - in.m_min.x) * (in.m_max.y - in.m_min.y) * (in.m_max.z - in.m_min.z);
        EXPECT_EQ(volume, 1000 - cut);
    }
}

// The second and third rows pass the higher box first, so a merge may not depend on argument
// order, and the three merging rows take one axis each. The last row shares a full face, but at x
// = 1024, where one segment ends and the next begins.
TEST(WireBoxes, OnlyFullFacesInOneBigSegmentMerge)
{
    struct Case {
        CIntBox a, b;
        bool merges;
        CIntBox merged;
    } cases[] = {
        {CIntBox(0, 0, 0, 1, 1, 4), CIntBox(0, 0, 4, 1, 1, 6), true, CIntBox(0, 0, 0, 1, 1, 6)},
        {CIntBox(0, 2, 0, 1, 3, 1), CIntBox(0, 0, 0, 1, 2, 1), true, CIntBox(0, 0, 0, 1, 3, 1)},
        {CIntBox(2, 0, 0, 3, 1, 1), CIntBox(0, 0, 0, 2, 1, 1), true, CIntBox(0, 0, 0, 3, 1, 1)},
        {CIntBox(0, 0, 0, 2, 1, 1), CIntBox(1, 0, 0, 3, 1, 1), false, {}},   // overlap
        {CIntBox(0, 0, 0, 1, 1, 1), CIntBox(1, 1, 0, 2, 2, 1), false, {}},   // edge only
        {CIntBox(0, 0, 0, 2, 1, 1), CIntBox(2, 0, 0, 3, 2, 1), false, {}},   // partial face
        {CIntBox(1020, 0, 0, 1024, 1, 1), CIntBox(1024, 0, 0, 1025, 1, 1), false, {}}, // two segments
    };
    for (const Case& c : cases) {
        // Compared only after a merge, so a refusal may leave anything in it.
        CIntBox m;
        EXPECT_EQ(mergeWireBoxes(c.a, c.b, m), c.merges);
        if (c.merges) {
            EXPECT_EQ(m.m_min, c.merged.m_min);
            EXPECT_EQ(m.m_max, c.merged.m_max);
        }
    }
}

// --- islands

TEST_F(ElectronicsTest, CornerTouchJoinsFaceMergeKeepsKindsAndSegmentsApart)
{
    // The two cubes share the single point (1, 1, 1), which is enough to join islands but not to
    // merge blocks.
    net->addWire(voxel(0, 0, 0), kPlain, 0, 0);
    net->addWire(voxel(1, 1, 1), kPlain, 0, 0); // corner only
    EXPECT_EQ(net->getBlockCount(), 2);
    EXPECT_EQ(islandAt({0, 0, 0}), islandAt({1, 1, 1}));

    net->addWire(voxel(0, 0, 1), kPlain, 0, 0); // face, same kind: extends a block
    EXPECT_EQ(net->getBlockCount(), 2);
    // The last argument is the kind. It decides whether blocks may merge, not whether they
    // conduct, so the island is still shared.
    net->addWire(voxel(0, 0, 2), kPlain, 0, 7); // other kind: its own block
    EXPECT_EQ(net->getBlockCount(), 3);
    EXPECT_EQ(islandAt({0, 0, 2}), islandAt({0, 0, 0}));

    // Ends exactly at the segment border. A block belongs to one segment, so the wire beyond x =
    // 1024 must be a second block, while the island spans both.
    net->addWire(CIntBox(1020, 0, 0, 1024, 1, 1), kPlain, 0, 0);
    net->addWire(voxel(1024, 0, 0), kPlain, 0, 0); // next big segment
    EXPECT_NE(blockAt({1024, 0, 0}), blockAt({1023, 0, 0}));
    EXPECT_EQ(islandAt({1024, 0, 0}), islandAt({1020, 0, 0}));
    EXPECT_EQ(blockAt({1024, 0, 0})->m_segment, locals[2].get());
}

// Because y alternates, neighbours in the chain differ by one on all three axes and meet at a
// corner. Nothing can merge, so 1000 voxels stay 1000 blocks. The last index, 999, keeps the chain
// inside segment 0.
TEST_F(ElectronicsTest, ALongDiagonalWireIsOneIsland)
{
    for (int i = 0; i < 1000; ++i)
        net->addWire(voxel(i, i % 2, i), kPlain, 0, 0);
    EXPECT_EQ(net->getBlockCount(), 1000);
    std::set<CWireBlock*> all;
    // The result includes the starting block, hence 1000 and not 999.
    blockAt({0, 0, 0})->collectConnected(all);
    EXPECT_EQ(all.size(), 1000u);
    EXPECT_EQ(islandAt({0, 0, 0}), islandAt({999, 1, 999}));
}

// A node slot drives one island at a time. Further islands at the same slot are recorded and wait
// until the wired one is gone.
TEST_F(ElectronicsTest, ConnectorsWireTheFirstIslandOfASlotAndKeepTheOthers)
{
    const CIVector3 lamp(10, 0, 10);
    CWireNode* node = net->addNode(lamp, kWireNodeLamp);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(net->addNode(lamp, kWireNodeSwitch), nullptr); // taken
    EXPECT_EQ(net->addNode({11, 0, 10}, 9), nullptr);         // unknown type
    EXPECT_EQ(net->addNode({5000, 0, 10}, kWireNodeLamp), nullptr); // no segment

    // This wire and the next lie on either side of the lamp voxel at x = 10, so they do not touch
    // and form two islands, both naming slot 0 of the lamp.
    net->addWire(voxel(9, 0, 10), lamp, 0, 0);
    net->addWire(voxel(11, 0, 10), lamp, 0, 0); // a separate island, same slot
    net->addWire(voxel(20, 0, 20), kPlain, 0, 0);
    CWireIsland* first = islandAt({9, 0, 10});
    CWireIsland* second = islandAt({11, 0, 10});
    ASSERT_NE(first, second);
    CGlobalNodeConnector* c = net->findConnector(lamp);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getIsland(0), first);
    EXPECT_EQ(c->getIslandCount(), 2);
    EXPECT_TRUE(first->getConnection()->isLinked(node->getLogicObject(), 0));
    // The second island is counted by the connector but not linked, otherwise the lamp would
    // listen to two separate wires on one slot.
    EXPECT_FALSE(second->getConnection()->isLinked(node->getLogicObject(), 0));
    EXPECT_EQ(blockAt({20, 0, 20})->m_connector.get(), nullptr);
    // Both lamp wires share one connector, as it is filed by node position, and the plain wire
    // adds none.
    EXPECT_EQ(net->getConnectorCount(), 1);

    // Removed and made again: wired to the recorded island; when that wire
    // goes, the other one takes the slot.
    net->removeNode(lamp);
    EXPECT_EQ(net->getNode(lamp), nullptr);
    // A second removal finds no node and must pass quietly.
    net->removeNode(lamp);
    CWireNode* again = net->addNode(lamp, kWireNodeLamp);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(first->getConnection()->isLinked(again->getLogicObject(), 0));
    // The first island loses its only block here, so the pointer first is not used again.
    net->removeWire(voxel(9, 0, 10), false);
    EXPECT_EQ(c->getIsland(0), second);
    EXPECT_TRUE(second->getConnection()->isLinked(again->getLogicObject(), 0));
}

// --- world operations

TEST_F(ElectronicsTest, AWireAcrossAWireCutsItIntoPieces)
{
    // Cutting the middle out of the cube leaves six pieces, and the new wire makes seven blocks.
    net->addWire(CIntBox(0, 0, 0, 9, 9, 9), kPlain, 0, 0);
    net->addWire(CIntBox(3, 3, 3, 6, 6, 6), CIVector3(4, 20, 4), 1, 5);
    EXPECT_EQ(net->getBlockCount(), 7);
    CWireBlock* middle = blockAt({4, 4, 4});
    EXPECT_EQ(middle->m_kind, 5);
    EXPECT_EQ(middle->getNodePosition(), CIVector3(4, 20, 4));
    // The pieces still touch one another and the new block, so neither the different kind nor the
    // node attachment breaks the island.
    EXPECT_EQ(islandAt({0, 0, 0}), islandAt({8, 8, 8}));
    EXPECT_EQ(islandAt({0, 0, 0}), middle->m_island.get());
}

// The flag of hasWire and removeWire narrows the call to plain wire. With false, wire attached to
// a node counts as well.
TEST_F(ElectronicsTest, RemovingTellsPlainFromAttachedAndSplitsAtOnce)
{
    const CIVector3 node(30, 0, 0);
    net->addWire(CIntBox(0, 0, 0, 10, 1, 1), kPlain, 0, 0);
    net->addWire(voxel(10, 0, 0), node, 0, 0);
    EXPECT_TRUE(net->hasWire({10, 0, 0}, false));
    EXPECT_FALSE(net->hasWire({10, 0, 0}, true));
    EXPECT_TRUE(net->hasWire({5, 0, 0}, true));
    EXPECT_FALSE(net->hasWire({5, 1, 0}, false));

    // The box covers x from 4 to 11, but the attached voxel at 10 stays. What remains is 0 to 4
    // and 10 to 11, with a gap that must split the island.
    net->removeWire(CIntBox(4, 0, 0, 11, 1, 1), true);
    EXPECT_TRUE(net->hasWire({10, 0, 0}, false)); // attached: kept
    EXPECT_FALSE(net->hasWire({5, 0, 0}, false));
    // The split is finished inside the call, with nothing queued for a later tick.
    EXPECT_EQ(net->getQueueCount(), 0);
    EXPECT_NE(islandAt({0, 0, 0}), islandAt({10, 0, 0}));

    net->addWire(CIntBox(4, 0, 0, 10, 1, 1), kPlain, 0, 0);
    EXPECT_EQ(islandAt({0, 0, 0}), islandAt({10, 0, 0}));
    // Unlike removeWire with true, this also takes the attached voxel, and the connector goes with
    // its last wire.
    net->removeWireWithCheck(CIntBox(5, 0, 0, 11, 1, 1));
    EXPECT_FALSE(net->hasWire({10, 0, 0}, false));
    EXPECT_EQ(net->findConnector(node), nullptr);

    // A middle block taken out entirely: both ends stop sharing a wire.
    net->addWire(CIntBox(5, 0, 0, 20, 1, 1), kPlain, 0, 3);
    // The middle wire has kind 3, so it stays a block of its own. The removal below then drops a
    // whole block instead of trimming one.
    net->addWire(CIntBox(20, 0, 0, 30, 1, 1), kPlain, 0, 0);
    ASSERT_EQ(islandAt({0, 0, 0}), islandAt({25, 0, 0}));
    net->removeWire(CIntBox(5, 0, 0, 20, 1, 1), false);
    EXPECT_NE(islandAt({0, 0, 0}), islandAt({25, 0, 0}));
    // Separate islands need separate connections, or a signal would still cross the gap.
    EXPECT_NE(islandAt({0, 0, 0})->getConnection(), islandAt({25, 0, 0})->getConnection());
}

TEST_F(ElectronicsTest, WiresFromVoxelData)
{
    // Two runs along x in a 12 x 2 x 3 array, and one voxel that is not wire.
    qel_refptr<Array3DYContainer<TOstrelData>> data(new Array3DYContainer<TOstrelData>);
    // The array has the size of the box below, and index (0, 0, 0) is the box's min corner:
    // element (5, 1, 2) is world voxel (105, 1, 102).
    data->m_array.setSize(12, 2, 3);
    data->m_array.fill(TOstrelData());
    const TOstrelData wire(kWireVoxelType, 0, 0);
    // Leaving out x = 5 gives world runs from 100 to 105 and from 106 to 112, hence two blocks and
    // two islands.
    for (int x = 0; x < 12; ++x)
        if (x != 5)
            data->m_array.set(x, 0, 1, wire);
    data->m_array.set(5, 1, 2, TOstrelData(7, 0, 0));
    const CIntBox box(100, 0, 100, 112, 2, 103);
    net->writeWire(box, CIVector3(0, 0, 0), data.get(), false);
    EXPECT_EQ(net->getBlockCount(), 2);
    EXPECT_TRUE(net->hasWire({100, 0, 101}, true));
    EXPECT_FALSE(net->hasWire({105, 0, 101}, false));
    EXPECT_NE(islandAt({100, 0, 101}), islandAt({111, 0, 101}));

    // Rewritten as the storage does, with the gap filled: one island.
    data->m_array.set(5, 0, 1, wire);
    // The old wire is cleared before the data is added, so a voxel that is no longer wire in the
    // data does not keep its old block.
    net->removeWire(box, 1);
    net->addWiresFromBox(box, CIVector3(0, 0, 0), data.get(), 0);
    EXPECT_EQ(islandAt({100, 0, 101}), islandAt({111, 0, 101}));
    // And cut again: two islands with their own wires.
    data->m_array.set(5, 0, 1, TOstrelData());
    net->removeWire(box, 1);
    net->addWiresFromBox(box, CIVector3(0, 0, 0), data.get(), 0);
    EXPECT_NE(islandAt({100, 0, 101})->getConnection(), islandAt({111, 0, 101})->getConnection());

    // Remove never adds.
    const int before = net->getBlockCount();
    // World voxel (103, 1, 100) has never held wire. The removing call sees it marked in the data
    // and must still not create it.
    data->m_array.set(3, 1, 0, wire);
    net->writeWire(box, CIVector3(0, 0, 0), data.get(), true);
    EXPECT_EQ(net->getBlockCount(), 0);
    EXPECT_GT(before, 0);
    EXPECT_FALSE(net->hasWire({103, 1, 100}, false));
}

TEST_F(ElectronicsTest, RefusalsWithoutSegmentElectronics)
{
    testsupport::LogCapture log;
    EXPECT_TRUE(net->isAvailable(CIntBox(-1024, 0, 0, 2048, 5, 5)));
    EXPECT_FALSE(net->isAvailable(CIntBox(0, 0, 1000, 5, 5, 1030)));
    // Part of this box lies in a segment that exists, up to z = 1024, yet the whole wire is
    // refused and the refusal is logged.
    net->addWire(CIntBox(0, 0, 1020, 1, 1, 1030), kPlain, 0, 0);
    EXPECT_EQ(net->getBlockCount(), 0);
    EXPECT_FALSE(log.lines.empty());
    EXPECT_EQ(net->getNode({0, 0, 0}), nullptr);
    net->removeNode({0, 0, 0});

    std::vector<CIntBox> parts;
    std::vector<CIVector2> at;
    // The box crosses x = 1024 and z = 0, which gives four parts. They come in rows of z with x
    // running fastest, and entry i of the second list names the segment of part i. No segment has
    // to exist for this.
    CGlobalVoxelElectronic::splitBySegments(CIntBox(1000, 0, -10, 1030, 1, 10), parts, &at);
    EXPECT_EQ(at, (std::vector<CIVector2>{{0, -1}, {1, -1}, {0, 0}, {1, 0}}));
    EXPECT_EQ(parts[3].m_min, CIVector3(1024, 0, 0));
    EXPECT_EQ(parts[3].m_max, CIVector3(1030, 1, 10));
}

// --- the circuit

TEST_F(ElectronicsTest, ASwitchReachesALampThroughAnInverter)
{
    const CIVector3 sw(0, 0, 0), inv(3, 0, 0), lamp(6, 0, 0);
    auto* s = static_cast<QelSwitch*>(net->addNode(sw, kWireNodeSwitch)->getLogicObject());
    net->addNode(inv, kWireNodeInverter);
    auto* led = static_cast<QelLED*>(net->addNode(lamp, kWireNodeLamp)->getLogicObject());
    // The wires at 1 and 2 touch and join the switch to inverter slot 0. The wires at 4 and 5 join
    // inverter slot 1 to the lamp. The inverter's own voxel at 3 holds no wire and keeps the two
    // islands apart.
    net->addWire(voxel(1, 0, 0), sw, 0, 0);
    net->addWire(voxel(2, 0, 0), inv, 0, 0);
    net->addWire(voxel(4, 0, 0), inv, 1, 0);
    net->addWire(voxel(5, 0, 0), lamp, 0, 0);
    EXPECT_EQ(islandAt({1, 0, 0}), islandAt({2, 0, 0}));
    EXPECT_NE(islandAt({2, 0, 0}), islandAt({4, 0, 0}));
    // Gives the circuit time to settle: with the switch off, the inverter lights the lamp.
    for (int i = 0; i < 5; ++i)
        net->tick();
    net->advance(0.05);
    EXPECT_TRUE(led->isLit());
    // Drops the reports made while settling, so the counts below cover the switch change alone.
    entities->calls.clear();

    s->setState(true);
    int steps = 0;
    // The limit of ten steps turns a dead circuit into a failed check instead of an endless loop.
    while (led->isLit() && steps < 10) {
        net->tick();
        ++steps;
    }
    EXPECT_FALSE(led->isLit());
    EXPECT_LE(steps, 3);
    net->advance(0.03);
    EXPECT_EQ(changesAt(lamp), 1);
    // The change has been reported once, and advancing again without a new change must not repeat
    // it.
    net->advance(0.01);
    EXPECT_EQ(changesAt(lamp), 1);
}

// --- segment electronics stream

TEST_F(ElectronicsTest, StreamFormKeepsWidthsAndElementState)
{
    // An empty segment is 8 leading bytes, a 4-byte block count and a 4-byte node count.
    EXPECT_EQ(saved(locals[1].get()), std::string(16, '\0'));

    const CIVector3 clockAt(50, 3, 50);
    // The stream keeps 16 bits of the kind: 70000 - 65536 = 4464 comes back, and -1 comes back as
    // 65535.
    net->addWire(voxel(0, 0, 0), kPlain, 0, 70000);
    net->addWire(voxel(0, 0, 1), kPlain, 0, -1);
    net->addWire(voxel(49, 3, 50), clockAt, 0, 0);
    auto* clock = static_cast<QelClock*>(net->addNode(clockAt, kWireNodeClock)->getLogicObject());
    // Period, phase and on time all differ, so two fields swapped in the stream would show.
    clock->setPeriod(20);
    clock->setPhase(5);
    clock->setOnTime(10);
    clock->setOutput(true);
    const std::string bytes = saved(locals[1].get());
    // Three blocks of 38 bytes, one node of 16 bytes and 20 bytes of clock state: 16 + 114 + 16 +
    // 20 = 166.
    EXPECT_EQ(bytes.size(), 16u + 3 * 38 + 16 + 20);

    // Detaching drops the segment's blocks from the net, so what is found later must come from the
    // stream.
    locals[1]->detach();
    EXPECT_EQ(net->getBlockCount(), 0);
    locals[1] = local(CIVector2(0, 0));
    ASSERT_EQ(readInto(locals[1].get(), bytes), 0);
    EXPECT_EQ(blockAt({0, 0, 0})->m_kind, 4464);
    EXPECT_EQ(blockAt({0, 0, 1})->m_kind, 65535);
    EXPECT_EQ(blockAt({0, 0, 0})->m_nodeY, -1);
    EXPECT_EQ(blockAt({0, 0, 0}), blockAt({0, 0, 0})); // loading does not merge:
    EXPECT_NE(blockAt({0, 0, 0}), blockAt({0, 0, 1}));
    EXPECT_EQ(net->getBlockCount(), 3);
    auto* back = static_cast<QelClock*>(net->getNode(clockAt)->getLogicObject());
    EXPECT_EQ(back->getPeriod(), 20);
    EXPECT_EQ(back->getPhase(), 5);
    EXPECT_EQ(back->getOnTime(), 10);
    EXPECT_TRUE(back->getOutput());
    // The link between wire and clock is made again on loading.
    EXPECT_TRUE(islandAt({49, 3, 50})->getConnection()->isLinked(back, 0));
    // Saving what was loaded must give the same bytes, which also fixes the order of the records.
    EXPECT_EQ(saved(locals[1].get()), bytes);
}

TEST_F(ElectronicsTest, LoadingJoinsNeighboursAndReleasingLeavesThem)
{
    // The neighbour's wire ends at the border; the new segment's starts there.
    net->addWire(CIntBox(-10, 0, 0, 0, 1, 1), kPlain, 0, 0);
    CWireIsland* neighbours = islandAt({-5, 0, 0});
    QelLogicConnection* wire = neighbours->getConnection();
    // A scratch segment, starting at 5120 on both axes, used to produce the bytes of one block.
    qel_refptr<CLocalVoxelElectronic> source = local(CIVector2(5, 5));
    net->addWire(CIntBox(5120, 0, 5120, 5125, 1, 5121), kPlain, 0, 0);
    std::string bytes = saved(source.get());
    source->detach();
    // Move the block to (0, 0, 0)-(5, 1, 1): the box is the first record.
    for (int i = 0; i < 6; ++i) {
        // The first box begins at byte 12, after the 8 leading bytes and the count. Boxes are
        // stored in world coordinates, so without this change segment (0, 0) would skip the block
        // as lying outside it.
        const int32_t v[6] = {0, 0, 0, 5, 1, 1};
        std::memcpy(&bytes[12 + 4 * i], &v[i], 4);
    }
    locals[1]->detach();
    locals[1] = local(CIVector2(0, 0));
    ASSERT_EQ(readInto(locals[1].get(), bytes), 0);
    // The loaded block begins at x = 0, where the neighbour's wire ends, so loading has to join
    // islands across the border.
    EXPECT_EQ(islandAt({2, 0, 0}), islandAt({-5, 0, 0}));
    EXPECT_EQ(blockAt({2, 0, 0})->m_segment, locals[1].get());
    EXPECT_EQ(blockAt({-5, 0, 0})->m_segment, locals[0].get());

    locals[1]->detach();
    EXPECT_EQ(net->getBlockCount(), 1);
    ASSERT_NE(islandAt({-5, 0, 0}), nullptr);
    // Looked up afresh, as the join and the release may have replaced the island object. The
    // released segment's block must be gone from the list.
    EXPECT_EQ(islandAt({-5, 0, 0})->m_blocks.size(), 1u);
    (void)neighbours;
    (void)wire;
}

TEST_F(ElectronicsTest, DamagedRecordsAreSkippedOrRefused)
{
    struct Block {
        int32_t box[6];
    };
    // Builds a segment stream by hand: 8 zero bytes, the block count, 38 bytes per block, the node
    // count, then each node's words as given.
    const auto stream = [](std::vector<Block> blocks, std::vector<std::vector<int32_t>> nodes) {
        std::string s(12, '\0');
        const int32_t n = int32_t(blocks.size());
        std::memcpy(&s[8], &n, 4);
        for (const Block& b : blocks) {
            s.append(reinterpret_cast<const char*>(b.box), 24);
            const char tail[14] = {0, 0, 0, 0, char(0xFF), char(0xFF), 0, 0, 0, 0, 0, 0, 0, 0};
            s.append(tail, 14);
        }
        const int32_t m = int32_t(nodes.size());
        s.append(reinterpret_cast<const char*>(&m), 4);
        // Node records differ in length: the unknown type has four words and no state, so the next
        // record must be read from right behind it.
        for (const auto& words : nodes)
            s.append(reinterpret_cast<const char*>(words.data()), words.size() * 4);
        return s;
    };
    testsupport::LogCapture log;
    const std::string bytes = stream({{{0, 0, 0, 0, 1, 1}},          // empty
                                      {{0, 0, 0, 1030, 1, 1}},       // longer than a segment
                                      {{0, -1, 0, 1, 1, 1}},         // below the world
                                      {{2000, 0, 0, 2001, 1, 1}},    // another segment
                                      {{5, 5, 5, 6, 6, 6}},          // good
                                      {{5, 5, 5, 6, 7, 6}}},         // over the good one
                                     {{9, 1, 1, 1},                  // unknown type
                                      {6, 5000, 0, 0, 0, 1},         // outside
                                      {5, 7, 7, 7, 0, 1}});          // good
    ASSERT_EQ(readInto(locals[1].get(), bytes), 0);
    EXPECT_EQ(net->getBlockCount(), 1);
    EXPECT_TRUE(net->hasWire({5, 5, 5}, true));
    ASSERT_NE(net->getNode({7, 7, 7}), nullptr);
    EXPECT_TRUE(static_cast<QelSwitch*>(net->getNode({7, 7, 7})->getLogicObject())->getState());
    EXPECT_EQ(locals[1]->getNodeCount(), 1);
    // One line per skipped record: five blocks and two nodes. Of the two overlapping boxes, the
    // one read first stays.
    EXPECT_EQ(log.lines.size(), 7u);

    // Counts beyond the bytes, or cut records: refused, nothing filed.
    qel_refptr<CLocalVoxelElectronic> other = local(CIVector2(-1, 0));
    std::string big(12, '\0');
    // A million records are claimed with no bytes behind the count, so the count itself must be
    // refused.
    const int32_t lots = 1000000;
    std::memcpy(&big[8], &lots, 4);
    EXPECT_NE(readInto(other.get(), big), 0);
    std::string cut = stream({{{-5, 0, 0, -4, 1, 1}}}, {{7, -9, 0, 0, 0, 1}});
    // Takes the last word off the node record. The block before it is complete but must not be
    // filed either, so the net still holds just the one block from above.
    cut.resize(cut.size() - 4);
    EXPECT_EQ(readInto(other.get(), cut), kVoxelStreamTruncated);
    EXPECT_EQ(net->getBlockCount(), 1);
    // TearDown goes over locals alone, so this one is detached here.
    other->detach();
}

// --- against an independent reference

TEST_F(ElectronicsTest, IslandsAreTheComponentsOfTheWireVoxels)
{
    // Region across the border of two big segments.
    const CIntBox region(1010, 0, 0, 1034, 6, 24);
    testsupport::TempFolder folder;
    // Each seed starts with an empty net, because the region is cleared at the end of the loop.
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        // Both ends are inclusive.
        const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        for (int op = 0; op < 250; ++op) {
            const CIVector3 lo(pick(region.m_min.x, region.m_max.x - 1), pick(0, 5), pick(0, 23));
            // The upper corner is clamped to the region, and lo lies at least one voxel below it,
            // so a box is never empty and never leaves the region that is scanned and cleared
            // later.
            const CIntBox box(lo.x, lo.y, lo.z, std::min(lo.x + pick(1, 4), region.m_max.x),
                              std::min(lo.y + pick(1, 2), region.m_max.y), std::min(lo.z + pick(1, 4), 24));
            // 0 to 5 add wire, 6 to 8 remove any wire and 9 removes plain wire only. 0 also
            // attaches the wire to a node position at y = 40, above the region, and odd values use
            // a second kind.
            const int what = pick(0, 9);
            if (what < 6)
                net->addWire(box, what == 0 ? CIVector3(box.m_min.x, 40, box.m_min.z) : kPlain, 0, what % 2);
            else if (what < 9)
                net->removeWire(box, false);
            else
                net->removeWire(box, true);
            // Islands must be up to date after every edit, without a tick.
            ASSERT_EQ(net->getQueueCount(), 0);
        }
        std::map<CWireIsland*, int> ids;
        const std::string file = folder.path() + "/islands" + std::to_string(seed) + ".txt";
        {
            // The inner scope closes the file, so its contents are written out before the tool
            // reads them.
            std::ofstream out(file);
            for (int x = region.m_min.x; x < region.m_max.x; ++x)
                for (int y = 0; y < 6; ++y)
                    for (int z = 0; z < 24; ++z)
                        if (CWireIsland* island = islandAt({x, y, z})) {
                            // Islands are numbered in the order they are met. For a known island
                            // emplace changes nothing and returns the number it already has.
                            const int id = ids.emplace(island, int(ids.size())).first->second;
                            out << x << ' ' << y << ' ' << z << ' ' << id << '\n';
                        } else {
                            ASSERT_FALSE(net->hasWire({x, y, z}, false)) << "a wire voxel without an island";
                        }
        }
        std::string report;
        ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", std::string(ORB_SCENEMANAGER_SCRIPTS) + "/wire_islands.py",
                                        file},
                                       &report),
                  0);
        std::istringstream in(report);
        std::map<std::string, int> figures;
        std::string key;
        int value = 0;
        while (in >> key >> value)
            figures[key] = value;
        // Makes sure the comparison has something to compare. An empty report fails here too,
        // since a missing key reads as 0.
        EXPECT_GT(figures["components"], 3) << report;
        EXPECT_EQ(figures["components"], figures["islands"]) << report;
        // Equal totals alone could hide one island split in two and two others joined, so both
        // figures are checked as well.
        EXPECT_EQ(figures["split"], 0) << report;
        EXPECT_EQ(figures["joined"], 0) << report;
        net->removeWire(region, false);
        EXPECT_EQ(net->getBlockCount(), 0);
    }
}
