// The behaviour objects of block types: COstrelNodeInfo, the base every
// voxel node type derives from (painting of a block's own geometry and the
// per-cell update rule of the slow and fast update passes), and
// CWaterNodeInfo, which marks the two water types 38 and 39.
//
// The base answers every question with its base node type's answer when one
// is set, else with the defaults below; the block-type record caches the
// answers when the node type is attached (COstrelInfo::setNodeInfo).
#pragma once

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"
#include "voxel/generate/population/PopulationFreeze.h"

class COstrelController;
struct TOstrelPaintContext;
struct TOstrelUpdateContext;

// The flags an update rule hands back to its pass, in this order.
struct TOstrelUpdateResult {
    bool cellChanged = false;
    bool neighboursChanged = false;
    bool requestFullUpdate = false;
    bool requestRecalc = false;
    bool requestWaterUpdate = false;
    bool stopPass = false;

    bool any() const
    {
        return cellChanged || neighboursChanged || requestFullUpdate || requestRecalc || requestWaterUpdate ||
               stopPass;
    }
    friend TOstrelUpdateResult operator|(const TOstrelUpdateResult& a, const TOstrelUpdateResult& b)
    {
        TOstrelUpdateResult r;
        r.cellChanged = a.cellChanged || b.cellChanged;
        r.neighboursChanged = a.neighboursChanged || b.neighboursChanged;
        r.requestFullUpdate = a.requestFullUpdate || b.requestFullUpdate;
        r.requestRecalc = a.requestRecalc || b.requestRecalc;
        r.requestWaterUpdate = a.requestWaterUpdate || b.requestWaterUpdate;
        r.stopPass = a.stopPass || b.stopPass;
        return r;
    }
    friend bool operator==(const TOstrelUpdateResult&, const TOstrelUpdateResult&) = default;
};

// A node type that a block type of a mod uses is read by the meshing and
// update workers without a lock: the block builder freezes it (freezeAll)
// when it defines the block, and the mods' binding then refuses every
// change.
class COstrelNodeInfo : public ReferenceADR, public CPopulationFrozen {
public:
    // The owner is not counted.
    explicit COstrelNodeInfo(COstrelController* owner);
    // Releases the base node type.
    ~COstrelNodeInfo() override;
    CQelString getClassName() override { return CQelString(u"COstrelNodeInfo"); }

    COstrelController* getOwner() const { return m_owner; }
    // The node type the default answers ask; null after construction.
    COstrelNodeInfo* getBaseNodeInfo() const { return m_base.get(); }
    // Refused (false, nothing changes) when it would make the chain of base
    // node types run in a circle.
    bool setBaseNodeInfo(COstrelNodeInfo* base);

    // Paints the block's own geometry; nothing in the base.
    virtual void paint(TOstrelPaintContext& context);
    // Run the update rule with the neighbourhood snapshot: the base node
    // type's answer, else true.
    virtual bool getTypeFlagA();
    // The slow pass updates every cell of the type: the base node type's
    // answer, else false.
    virtual bool getTypeFlagB();
    virtual bool getTypeFlagC();
    virtual bool getTypeFlagD();
    // Null for every node type.
    virtual CQelOB* getAttachedObject() { return nullptr; }
    // The base node type's rule, else a result with every flag false.
    virtual TOstrelUpdateResult updateVoxel(TOstrelUpdateContext& context);
    virtual bool isPlantNode() { return false; }
    // Freezes the node type and what it paints with (not its base).
    virtual void freezeAll() { freeze(); }

private:
    COstrelController* m_owner = nullptr;
    qel_refptr<COstrelNodeInfo> m_base;
};

// Marks the water types; no behaviour of its own.
class CWaterNodeInfo : public COstrelNodeInfo {
public:
    explicit CWaterNodeInfo(COstrelController* owner) : COstrelNodeInfo(owner) {}
    CQelString getClassName() override { return CQelString(u"CWaterNodeInfo"); }
};
