// The node types with an update rule of their own (dirt, wood, the burnable
// default slow rule and the general-fast default fast rule with the water
// rule) and the free functions of the rules: fire and heat with smelting,
// the exposure test, the ignition after a burn-out and the plant search.
//
// Every rule reads the pass's snapshot and writes the live array; without a
// snapshot a rule reports nothing. Random chances are draws of randomUnit
// (the project generator), so a seeded run repeats. Cells outside the arrays
// read as absent and are never written.
//
// The fire rule is a free function so that node types built on these (the
// plant growth among them) can run it first, as the dirt and wood rules do:
//
//   TOstrelUpdateResult r = updateFire(getOwner(), context);
#pragma once

#include "voxel/types/NodeContexts.h"
#include "voxel/types/NodeInfo.h"

class COstrelDirtInfo : public COstrelNodeInfo {
public:
    explicit COstrelDirtInfo(COstrelController* owner) : COstrelNodeInfo(owner) {}
    CQelString getClassName() override { return CQelString(u"COstrelDirtInfo"); }
    bool getTypeFlagA() override { return true; }
    // The fire rule, then grass: an even pass keeps the cell scheduled; an
    // odd one grows grass (chance 0.25) below a block that is not drawn and
    // lets covered grass die.
    TOstrelUpdateResult updateVoxel(TOstrelUpdateContext& context) override;
};

class COstrelWoodInfo : public COstrelNodeInfo {
public:
    explicit COstrelWoodInfo(COstrelController* owner) : COstrelNodeInfo(owner) {}
    CQelString getClassName() override { return CQelString(u"COstrelWoodInfo"); }
    bool getTypeFlagA() override { return true; }
    // The fire rule, then on even passes the support check: a tree cell with
    // the check flag stays on a tree cell or its ground, else it becomes air
    // and hands the check to the tree cells around and above it.
    TOstrelUpdateResult updateVoxel(TOstrelUpdateContext& context) override;

    // The ground of the trees: Sand (5) when set, else Dirt (1). False after
    // construction.
    bool getSandGround() const { return m_sandGround; }
    void setSandGround(bool sand) { m_sandGround = sand; }
    uint32_t groundType() const { return m_sandGround ? 5u : 1u; }
    // Types 6, 35, 40, 41, 43, 53-56 and 191-193.
    static bool isTreeType(uint32_t type);

private:
    bool m_sandGround = false;
};

// The default slow rule: fire and heat.
class COstrelBurnableInfo : public COstrelNodeInfo {
public:
    explicit COstrelBurnableInfo(COstrelController* owner) : COstrelNodeInfo(owner) {}
    CQelString getClassName() override { return CQelString(u"COstrelBurnableInfo"); }
    bool getTypeFlagA() override { return true; }
    TOstrelUpdateResult updateVoxel(TOstrelUpdateContext& context) override;
};

// The default fast rule: water.
class COstrelGeneralFastInfo : public COstrelNodeInfo {
public:
    explicit COstrelGeneralFastInfo(COstrelController* owner) : COstrelNodeInfo(owner) {}
    CQelString getClassName() override { return CQelString(u"COstrelGeneralFastInfo"); }
    bool getTypeFlagA() override { return true; }
    TOstrelUpdateResult updateVoxel(TOstrelUpdateContext& context) override;
};

// A node type with one number and no behaviour of its own.
class COstrelGridInfo : public COstrelNodeInfo {
public:
    COstrelGridInfo(COstrelController* owner, int value) : COstrelNodeInfo(owner), m_value(value) {}
    CQelString getClassName() override { return CQelString(u"COstrelGridInfo"); }
    int getValue() const { return m_value; }

private:
    int m_value = 0;
};

// Fire, heat and smelting of one cell (the whole rule of the burnable type).
TOstrelUpdateResult updateFire(COstrelController* controller, TOstrelUpdateContext& context);
// The water rule of one cell (the rule of the general-fast type).
TOstrelUpdateResult updateWater(COstrelController* controller, TOstrelUpdateContext& context);
// Whether a burnable cell without water meets air or a placeholder among the
// 25 cells around and below it (not the one straight above) and no water.
bool isExposedToAir(COstrelController* controller, Array3DYContainer<TOstrelData>* array, const CIVector3& p);
// Whether a lighter can set the cell at p on fire: its block type is
// burnable, no cell of the 3 x 3 x 3 block around it (itself included) holds
// water, and one of its 26 neighbours is air (type 0) or a placeholder
// (type 9). Cells outside the array are left out of both tests.
bool canIgniteVoxel(COstrelController* controller, Array3DYContainer<TOstrelData>* array, const CIVector3& p);
// Sets fire level 1 on the unburnt burnable cells of the columns around p
// (y - 1 .. y + 1; only y - 1 in p's own column); water ends a column.
void igniteNeighbours(COstrelController* controller, Array3DYContainer<TOstrelData>* array, const CIVector3& p);
// Whether a cell of a plant type lies within the cube of radius r around the
// position (clipped to the snapshot, the centre left out).
bool isPlantNearby(TOstrelUpdateContext& context, int radius);
