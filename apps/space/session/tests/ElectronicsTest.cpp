// The wire network through the world interface: wires, parts, commands and
// states on a real controller with one active big segment, and the neutral
// answers without a voxel world.
#include <gtest/gtest.h>

#include "containers/Array3DYContainer.h"
#include "logic/QelLogic.h"
#include "support/ManagerFixture.h"
#include "support/VoxelWorldFixture.h"
#include "voxel/electronics/VoxelElectronics.h"
#include "voxel/electronics/WireNetwork.h"

using namespace QelGame;

namespace {

struct Electronics : scenetest::VoxelWorldFixture {
    void SetUp() override
    {
        // The base makes the controller first, and the segment is active before the manager gets
        // the controller. The wire network is reached through the manager, hence the check after
        // the hand-over.
        VoxelWorldFixture::SetUp();
        activateBigSegment(CIVector2(0, 0));
        net.manager->setVoxelController(controller.get());
        ASSERT_NE(wires(), nullptr);
    }
    void TearDown() override
    {
        // The manager lets go of the controller before the base takes the voxel world down. The
        // other order would leave it with a pointer to a controller that is gone, as the manager
        // lives on in the net member.
        net.manager->setVoxelController(nullptr);
        VoxelWorldFixture::TearDown();
    }
    LocalEntityManager* manager() const { return net.manager.get(); }
    CGlobalVoxelElectronic* wires() const { return manager()->getWireNetwork(); }
    // The upper corner is exclusive, so run(0, 4) covers the cells x = 0 to 3 in a line one cell
    // thick.
    static CIntBox run(int x0, int x1, int y = 10, int z = 10) { return CIntBox(x0, y, z, x1, y + 1, z + 1); }
    NetElectronicState state(const CIVector3& at, int query)
    {
        return NetElectronicState::decode(manager()->electronic_getState(at, query, 0));
    }
    void settle()
    {
        // A switched part shows its new state at once, but parts behind it follow only as the
        // network ticks. Tests call this before they read a part further down the wire.
        for (int i = 0; i < 6; ++i)
            wires()->tick();
        wires()->advance(0.05);
    }

    sessiontest::ManagerFixture net;
};

TEST_F(Electronics, APlainWireIsFoundWithAndWithoutTheFlag)
{
    manager()->electronic_addWire(run(0, 4), 7);
    EXPECT_TRUE(manager()->electronic_hasWire(CIVector3(2, 10, 10), false));
    EXPECT_TRUE(manager()->electronic_hasWire(CIVector3(2, 10, 10), true));
    // The run ends before x = 4, so 5 lies outside it. With the flag set to true, the query counts
    // plain wires alone.
    EXPECT_FALSE(manager()->electronic_hasWire(CIVector3(5, 10, 10), false));
    // A node's wire is no plain wire.
    manager()->electronic_addWireNode(run(0, 2, 20), CIVector3(0, 20, 12), 0, 0);
    EXPECT_TRUE(manager()->electronic_hasWire(CIVector3(1, 20, 10), false));
    EXPECT_FALSE(manager()->electronic_hasWire(CIVector3(1, 20, 10), true));
    manager()->electronic_removeWire(run(0, 4));
    EXPECT_FALSE(manager()->electronic_hasWire(CIVector3(2, 10, 10), false));
}

TEST_F(Electronics, RemovingWithCheckKeepsTheWireOutsideTheBox)
{
    manager()->electronic_addWire(run(0, 10), 3);
    ASSERT_EQ(wires()->getBlockCount(), 1);
    // The cut takes x = 4 and 5 out of the block of 0 to 9. One box can't describe what is left,
    // so the block becomes two, 0 to 3 and 6 to 9.
    manager()->electronic_removeWireWithCheck(run(4, 6), CIVector3(0, 0, 0), 0, 0);
    EXPECT_EQ(wires()->getBlockCount(), 2);
    for (int x : {0, 3, 6, 9})
        EXPECT_TRUE(manager()->electronic_hasWire(CIVector3(x, 10, 10), true)) << x;
    for (int x : {4, 5})
        EXPECT_FALSE(manager()->electronic_hasWire(CIVector3(x, 10, 10), false)) << x;
}

TEST_F(Electronics, BoxesUpsideDownOrOutsideTheWorldAreRefused)
{
    const int top = controller->getWorldVoxelHeight();
    // The boxes fail in different ways: the first has its x ends swapped, the second starts below
    // height 0 and the third reaches above the top. Each one also reports itself as locked, so
    // asking first gives the same refusal as adding.
    for (const CIntBox& box : {CIntBox(4, 10, 10, 0, 11, 11), CIntBox(0, -2, 10, 4, 1, 11),
                               CIntBox(0, top - 1, 10, 4, top + 3, 11)}) {
        manager()->electronic_addWire(box, 0);
        EXPECT_TRUE(manager()->electronic_isLocked(box));
    }
    EXPECT_EQ(wires()->getBlockCount(), 0);
    // An ordinary box is the counter-check, since a query that answered true for everything would
    // pass the loop.
    EXPECT_FALSE(manager()->electronic_isLocked(run(0, 4)));
}

TEST_F(Electronics, CommandAndQuery100SwitchAndReadTheParts)
{
    const CIVector3 sw(0, 10, 10), inverter(3, 10, 10), lamp(6, 10, 10);
    ASSERT_NE(manager()->addWireNodeAt(sw, kWireNodeSwitch), nullptr);
    ASSERT_NE(manager()->addWireNodeAt(inverter, kWireNodeInverter), nullptr);
    CWireNode* lampNode = manager()->addWireNodeAt(lamp, kWireNodeLamp);
    ASSERT_NE(lampNode, nullptr);
    // A place holds one part, so a second one is refused with null and the lamp stays.
    EXPECT_EQ(manager()->addWireNodeAt(lamp, kWireNodeLamp), nullptr);
    // Switch, inverter and lamp stand at 0, 3 and 6. The one-cell wires at 1 and 2 touch and join
    // the switch to the inverter's connection 0; those at 4 and 5 join its connection 1 to the
    // lamp.
    manager()->electronic_addWireNode(run(1, 2), sw, 0, 0);
    manager()->electronic_addWireNode(run(2, 3), inverter, 0, 0);
    manager()->electronic_addWireNode(run(4, 5), inverter, 1, 0);
    manager()->electronic_addWireNode(run(5, 6), lamp, 0, 0);
    settle();
    // The switch is off, so the inverter lights the lamp.
    EXPECT_EQ(state(sw, 100).state, 0);
    EXPECT_EQ(state(lamp, 100).state, 1);
    // The lamp is lit, yet query 0 reports state 0: the state is read by query 100, while the
    // connection flags come with either.
    const NetElectronicState plain = state(lamp, 0);
    EXPECT_EQ(plain.state, 0);
    // The flags are the part's own connection tests, whatever the query.
    EXPECT_EQ(plain.hasInputConnection, lampNode->getLogicObject()->hasExtraInputLinks());
    EXPECT_EQ(plain.hasOutputConnection, lampNode->getLogicObject()->hasExtraOutputLinks());
    EXPECT_EQ(state(lamp, 100).hasInputConnection, plain.hasInputConnection);

    manager()->electronic_sendCommand(sw, 99, 5, 0);
    EXPECT_EQ(state(sw, 100).state, 0);
    // Command 99 left the switch alone. Command 100 turns it on, and the value 5 shows up as state
    // 1, not as 5.
    manager()->electronic_sendCommand(sw, 100, 5, 0);
    EXPECT_EQ(state(sw, 100).state, 1);
    settle();
    EXPECT_EQ(state(lamp, 100).state, 0);

    // Places without a part answer zeros; a removed part is gone.
    EXPECT_EQ(manager()->electronic_getState(CIVector3(9, 10, 10), 100, 0), 0u);
    manager()->electronic_removeNode(lamp);
    EXPECT_EQ(manager()->electronic_getState(lamp, 100, 0), 0u);
    // Nothing stands at this place, so the removal has to pass without effect.
    manager()->electronic_removeNode(CIVector3(9, 10, 10));
}

TEST_F(Electronics, AClockTakesItsPeriodFromTheCommand)
{
    const CIVector3 at(0, 10, 10);
    auto* clock = dynamic_cast<QelClock*>(manager()->addWireNodeAt(at, kWireNodeClock)->getLogicObject());
    ASSERT_NE(clock, nullptr);
    // The command's value is reduced to zero or one before it becomes the period: 5 gives 1 and 0
    // gives 0.
    manager()->electronic_sendCommand(at, 100, 5, 0);
    EXPECT_EQ(clock->getPeriod(), 1);
    manager()->electronic_sendCommand(at, 100, 0, 0);
    EXPECT_EQ(clock->getPeriod(), 0);
    EXPECT_EQ(state(at, 100).state, clock->getOutput() ? 1 : 0);
}

TEST_F(Electronics, WrittenWireNeedsAnArrayThatCoversTheBox)
{
    qel_refptr<Array3DYContainer<TOstrelData>> small(new Array3DYContainer<TOstrelData>());
    // The array has 2 cells in x, while the box needs 4. The write is refused as a whole, so not
    // even the two covered cells become wire.
    small->m_array.setSize(2, 1, 1);
    manager()->electronic_writeWire(run(0, 4), CIVector3(0, 0, 0), *small, false);
    EXPECT_EQ(wires()->getBlockCount(), 0);
}

struct ElectronicsWithoutWorld : ::testing::Test, sessiontest::ManagerFixture {};

TEST_F(ElectronicsWithoutWorld, EveryOperationGivesTheNeutralAnswer)
{
    const CIntBox box(0, 10, 10, 4, 11, 11);
    const CIVector3 at(0, 10, 10);
    // Without a world the answer is locked, the same as for a refused box, so a caller that asks
    // first won't try to build.
    EXPECT_TRUE(manager->electronic_isLocked(box));
    EXPECT_EQ(manager->addWireNodeAt(at, kWireNodeSwitch), nullptr);
    // Calls without a result have nothing to compare; they pass by returning without touching the
    // absent network.
    manager->electronic_addNode(at, kWireNodeSwitch);
    manager->electronic_addWire(box, 0);
    manager->electronic_addWireNode(box, at, 0, 0);
    EXPECT_FALSE(manager->electronic_hasWire(at, false));
    manager->electronic_removeWire(box);
    manager->electronic_removeWireWithCheck(box, at, 0, 0);
    manager->electronic_sendCommand(at, 100, 1, 0);
    EXPECT_EQ(manager->electronic_getState(at, 100, 0), 0u);
    manager->electronic_removeNode(at);
    Array3DYContainer<TOstrelData> none;
    manager->electronic_writeWire(box, CIVector3(0, 0, 0), none, false);
}

} // namespace
