// The voxel tool: the module that makes a held item place its block type,
// dig with its tool kind, or put its voxel object into the world. It is a
// line activator: every think of the held tool casts its ray and previews
// the box a use would change (the paint box's main marker, and the health
// of the block under the cross-hair); a use casts it again and changes the
// world under the holder's abilities, material and room, reporting every
// refusal to the holder. Everything per entity lives in four items of the
// entity's block: "<name>FoundHealth", "<name>DescriptionString",
// "<name>paintboxobject" (not saved) and "<name>mode".
#pragma once

#include <cstdint>
#include <map>

#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "event/EventSource.h"
#include "logic/LineAktivatorModul.h"
#include "math/Box.h"
#include "modul/Value.h"
#include "voxeltool/ShapeToolParams.h"

template <class T>
class CDefaultItem;
template <class T>
class CReferenceItemNoSave;

namespace QelGame {

class CPaintBox;
class CShapeGenerator;
class EffectSenderModul;
class InventoryEntityController;
class VoxelBlock;
class VoxelMeshModul;

// What a target-box routine hands back.
struct SVoxelTarget {
    CIntBox box{0, 0, 0, 0, 0, 0};
    // A copy of the box, or the support box of a placement rule.
    CIntBox boxCopy{0, 0, 0, 0, 0, 0};
    // By how much a marker of the box is grown.
    float margin = 0;
    // The hit voxel as read.
    TOstrelData voxel;
    // The orientation chosen for an object; -1 when none was.
    int orientation = -1;
    // The paint box marker's flags (the caller presets 0).
    int flags = 0;
};

class VoxelModul : public LineAktivatorModul {
public:
    // The tool kinds that take a block at once whatever its health, and the
    // one that gathers water.
    static constexpr int kindTakeAtOnce = 9;
    static constexpr int kindWater = 10;
    static constexpr int kindTakeAtOnceToo = 11;
    // Holder modify flag of build mode (no material is used).
    static constexpr int buildModeFlag = 8;
    // Water units that make one gained water item, and that item's type.
    static constexpr int waterPerItem = 15;
    static constexpr int waterItemType = 134;
    static constexpr float defaultDigStrength = 10000.0f;
    // The most voxels one use changes; a larger box is refused (logged).
    static constexpr int64_t maxChangedVoxels = 1 << 20;

    // A ray hit as the line activator reports it.
    struct Hit {
        Entity* hitEntity = nullptr;
        CVector3 origin{0, 0, 0};
        CVector3 direction{0, 0, 0};
        CVector3 position{0, 0, 0};
        CVector3 normal{0, 0, 0};
        CIVector3 voxel;
        int voxelOrientation = -1;
        float distance = 0;
        const NetRayResult* result = nullptr;
    };

    // Offers the entity's "DescriptionString" value.
    class DescriptionStringSource : public IValue<float> {
    public:
        explicit DescriptionStringSource(VoxelModul* owner) : m_owner(owner) {}
        float getValue(Entity* entity) override;

    private:
        VoxelModul* m_owner;
    };

    explicit VoxelModul(EntityClass* owner);
    ~VoxelModul() override;
    CQelString getClassName() override { return CQelString(u"VoxelModul"); }

    // The preview: only for a tool in an inventory or in use.
    void think(EntityInterface* entity, double seconds) override;
    void doRegister(CNodeDescription* stateDescription) override;
    bool needThink() override { return true; }
    void onHitWorld(EntityInterface* user, const CVector3& origin, const CVector3& direction) override;
    void onHitEntity(EntityInterface* user, Entity* hit, const CVector3& origin, const CVector3& direction,
                     const CVector3& position, const CVector3& normal, const CIVector3& voxel, int voxelOrientation,
                     float distance, const NetRayResult* result) override;
    bool wantsAllHits() override { return true; }

    // The use action: a preview while the entity's mode is 1, else a use.
    // Dig damage is float (H x health - d x factor, d = s / max(V / 64,
    // 0.1)); tool kinds 9 and 11 take at once, 10 gathers still water (15
    // units an item of type 134), a kind outside 0..11 reads a mode-0 entry.
    // A placed water cell counts as one item of material, like a block. A
    // place-mode block tool whose type has no VoxelBlock is refused ("This
    // item can only be digged"); a box above 2^20 cells is refused (logged).
    // The write-back is Server::markVoxelUpdates of the box grown by one.
    void useTool(EntityInterface* entity, const Hit& hit);

    // The target box of a use or preview (messages only with showMessages).
    // voxel is replaced by an object's box minimum on an entity hit.
    bool getTargetBox(Entity* entity, Hit& hit, SVoxelTarget& out, bool showMessages, bool hasObject,
                      SShapeToolParams& params);
    // The same for the real use of a tool that places an object.
    bool getObjectTargetBox(Entity* entity, Hit& hit, SVoxelTarget& out, bool showMessages, bool hasObject);
    // The nine brush names in pen-state order, or nine empty ones.
    static void getBrushNames(std::vector<CQelString>& list, bool blank);
    // The name of a pen state's brush ("2x2x1"); empty outside the nine.
    static CQelString brushName(int penState);
    // The box a pen state's brush makes without generator, as its name
    // says (x, y, z voxels); 1 x 1 x 1 outside the nine states.
    static CIVector3 brushSize(int penState);

    // One dug voxel with its block module: gained or lost by the keep
    // probability of the collection level, plus the extra pick-ups.
    void collectVoxel(const TOstrelData& voxel, VoxelBlock* block, std::map<int, int>& gained, int level,
                      std::map<int, int>& lost, float& experience);

    // ---- per entity
    float getFoundHealth(Entity* entity);
    void setFoundHealth(Entity* entity, float value);
    void resetFoundHealth(Entity* entity) { setFoundHealth(entity, -1.0f); }
    int getMode(Entity* entity);
    void setMode(Entity* entity, int mode);
    float getDescriptionString(Entity* entity);
    // Made on first use for the holder's net player (the entity's own when
    // it is not held); null when the entity's block has no room for it.
    CPaintBox* getPaintBox(Entity* entity);
    // "FoundHealth" -1, and the paint box let go.
    void disablePaintBox(Entity* entity);

    // ---- configuration (sources not held)
#define ORB_VOXEL_SOURCE(Type, Name)                                   \
    IValue<Type>* get##Name##Source() const { return m_##Name; }       \
    void set##Name##Source(IValue<Type>* source) { m_##Name = source; }
    ORB_VOXEL_SOURCE(int, BlockType)
    ORB_VOXEL_SOURCE(int, Material)
    ORB_VOXEL_SOURCE(int, PenState)
    ORB_VOXEL_SOURCE(int, ToolKind)
    ORB_VOXEL_SOURCE(bool, PlaceMode)
    ORB_VOXEL_SOURCE(bool, PlaceSingle)
    ORB_VOXEL_SOURCE(float, Strength)
    ORB_VOXEL_SOURCE(float, DigStrength)
    // True: placing (and its preview) first checks that no body is in the
    // way; unset: no such check.
    ORB_VOXEL_SOURCE(bool, PhysicalPlacement)
#undef ORB_VOXEL_SOURCE
    InventoryEntityController* getMaterialController() const { return m_materialController; }
    void setMaterialController(InventoryEntityController* controller) { m_materialController = controller; }
    VoxelMeshModul* getPlaceObject() const { return m_placeObject; }
    void setPlaceObject(VoxelMeshModul* object) { m_placeObject = object; }
    CShapeGenerator* getShapeGenerator() const;
    void setShapeGenerator(CShapeGenerator* generator);
    EffectSenderModul* getPlaceEffect() const { return m_placeEffect; }
    void setPlaceEffect(EffectSenderModul* e) { m_placeEffect = e; }
    EffectSenderModul* getPlaceEffectSecondary() const { return m_placeEffectSecondary; }
    void setPlaceEffectSecondary(EffectSenderModul* e) { m_placeEffectSecondary = e; }
    EffectSenderModul* getHitEffect() const { return m_hitEffect; }
    void setHitEffect(EffectSenderModul* e) { m_hitEffect = e; }
    EffectSenderModul* getHitEffectSecondary() const { return m_hitEffectSecondary; }
    void setHitEffectSecondary(EffectSenderModul* e) { m_hitEffectSecondary = e; }
    EffectSenderModul* getNoPlaceEffect() const { return m_noPlaceEffect; }
    void setNoPlaceEffect(EffectSenderModul* e) { m_noPlaceEffect = e; }

    using ItemEvent = EventSource2P<CQelString, int>;
    ItemEvent* getCollectedEvent() const { return m_collected; }
    ItemEvent* getLostEvent() const { return m_lost; }
    IValue<float>* getDescriptionSource() { return &m_descriptionSource; }

    // The values of the sources for the entity (their defaults without).
    int getBlockTypeValue(Entity* entity) const { return m_BlockType ? m_BlockType->getValue(entity) : 0; }
    int getMaterialValue(Entity* entity) const { return m_Material ? m_Material->getValue(entity) : 0; }
    int getPenStateValue(Entity* entity) const { return m_PenState ? m_PenState->getValue(entity) : 0; }
    int getToolKindValue(Entity* entity) const { return m_ToolKind ? m_ToolKind->getValue(entity) : 0; }
    bool getPlaceModeValue(Entity* entity) const { return m_PlaceMode && m_PlaceMode->getValue(entity); }
    bool getPlaceSingleValue(Entity* entity) const { return m_PlaceSingle && m_PlaceSingle->getValue(entity); }
    bool getPhysicalPlacementValue(Entity* entity) const
    {
        return m_PhysicalPlacement && m_PhysicalPlacement->getValue(entity);
    }
    float getDigStrengthValue(Entity* entity) const
    {
        return m_DigStrength ? m_DigStrength->getValue(entity) : defaultDigStrength;
    }

private:
    struct UseContext;
    void preview(Entity* entity, Hit& hit, UseContext& use);
    void realUse(Entity* entity, Hit& hit, UseContext& use);
    void placeObject(Entity* entity, Hit& hit, UseContext& use);
    void collectObject(Entity* entity, Hit& hit);
    void changeVoxels(Entity* entity, Hit& hit, UseContext& use, const SVoxelTarget& target, uint32_t hitType);
    bool objectTargetBox(Entity* entity, Hit& hit, SVoxelTarget& out, bool showMessages, bool hasObject,
                         const CIVector3& target, const CIVector3& normal);
    void sendEffect(EffectSenderModul* sender, Entity* entity, const Hit& hit, int materialCode);
    // The material code of the block type for the effects (0 without).
    int materialCodeOf(Entity* entity, int blockType);
    static void message(Entity* entity, const char16_t* text);

    CDefaultItem<float>* m_foundHealthItem = nullptr; // owned by the state description
    CDefaultItem<float>* m_descriptionItem = nullptr;
    CReferenceItemNoSave<CPaintBox>* m_paintBoxItem = nullptr;
    CDefaultItem<int>* m_modeItem = nullptr;

    IValue<int>* m_BlockType = nullptr;
    IValue<int>* m_Material = nullptr;
    IValue<int>* m_PenState = nullptr;
    IValue<int>* m_ToolKind = nullptr;
    IValue<bool>* m_PlaceMode = nullptr;
    IValue<bool>* m_PlaceSingle = nullptr;
    IValue<float>* m_Strength = nullptr;
    IValue<float>* m_DigStrength = nullptr;
    IValue<bool>* m_PhysicalPlacement = nullptr;
    InventoryEntityController* m_materialController = nullptr;
    VoxelMeshModul* m_placeObject = nullptr;
    ItemEvent* m_collected; // children of the container
    ItemEvent* m_lost;
    EffectSenderModul* m_placeEffect = nullptr;
    EffectSenderModul* m_placeEffectSecondary = nullptr;
    EffectSenderModul* m_hitEffect = nullptr;
    EffectSenderModul* m_hitEffectSecondary = nullptr;
    EffectSenderModul* m_noPlaceEffect = nullptr;
    DescriptionStringSource m_descriptionSource{this};
    qel_refptr<ReferenceQelOB> m_shapeGenerator; // a CShapeGenerator
};

} // namespace QelGame
