// Voxel mesh objects: entities built into the voxel grid (chests, lamps,
// doors, switches, boats). Their look is a model; their body in the world is
// a set of voxel boxes filled with the placeholder type 9 (or a template's
// voxels). The game entity class files the module into its voxel mesh slot.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "modul/EntityModulContainer.h"
#include "modul/Value.h"

template <class T>
class Array3DYContainer;
template <class T>
class CDefaultItem;
struct TOstrelData;

namespace QelGame {

class CPlaceSystem;
class EventSource;
class NetSystem;

// A box of cells in orientation-local coordinates with a tag (handed to the
// wire network for wire boxes).
class VoxelMeshBox : public ReferenceQelOB {
public:
    VoxelMeshBox() = default;
    explicit VoxelMeshBox(const CIntBox& box) : m_box(box) {}
    CQelString getClassName() override { return CQelString(u"VoxelMeshBox"); }
    const CIntBox& getBox() const { return m_box; }
    void setBox(const CIntBox& box) { m_box = box; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

private:
    CIntBox m_box{0, 0, 0, 4, 4, 4};
    int m_tag = 0;
};

// A counted list (the orientations' Boxes and WireBoxes, the module's
// orientations): null entries are not taken, indices outside the list read
// null and change nothing, an insert past the end appends.
template <class T>
class VoxelMeshList {
public:
    T* get(int index) const { return index >= 0 && index < count() ? m_items[size_t(index)].get() : nullptr; }
    int count() const { return static_cast<int>(m_items.size()); }
    void add(T* item)
    {
        if (item)
            m_items.emplace_back(item);
    }
    void insert(int index, T* item)
    {
        if (item)
            m_items.emplace(m_items.begin() + (index < 0 || index > count() ? count() : index), item);
    }
    void clear() { m_items.clear(); }
    void erase(int index)
    {
        if (index >= 0 && index < count())
            m_items.erase(m_items.begin() + index);
    }
    void remove(T* item) { erase(indexOf(item)); }
    int indexOf(T* item) const
    {
        for (int i = 0; i < count(); ++i)
            if (m_items[size_t(i)].get() == item)
                return i;
        return -1;
    }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<qel_refptr<T>> m_items;
};
using VoxelMeshBoxList = VoxelMeshList<VoxelMeshBox>;

// One way an object stands.
class VoxelMeshBoxOrientation : public ReferenceQelOB {
public:
    VoxelMeshBoxOrientation();
    ~VoxelMeshBoxOrientation() override;
    CQelString getClassName() override { return CQelString(u"VoxelMeshBoxOrientation"); }

    VoxelMeshBox* getBox(int index) const { return m_boxes.get(index); }
    int getBoxCount() const { return m_boxes.count(); }
    void addBox(VoxelMeshBox* box) { m_boxes.add(box); }
    void insertBox(int index, VoxelMeshBox* box) { m_boxes.insert(index, box); }
    void clearBox() { m_boxes.clear(); }
    void deleteBox(int index) { m_boxes.erase(index); }
    void removeBox(VoxelMeshBox* box) { m_boxes.remove(box); }
    int indexOfBox(VoxelMeshBox* box) const { return m_boxes.indexOf(box); }

    VoxelMeshBox* getWireBox(int index) const { return m_wireBoxes.get(index); }
    int getWireBoxCount() const { return m_wireBoxes.count(); }
    void addWireBox(VoxelMeshBox* box) { m_wireBoxes.add(box); }
    void insertWireBox(int index, VoxelMeshBox* box) { m_wireBoxes.insert(index, box); }
    void clearWireBox() { m_wireBoxes.clear(); }
    void deleteWireBox(int index) { m_wireBoxes.erase(index); }
    void removeWireBox(VoxelMeshBox* box) { m_wireBoxes.remove(box); }
    int indexOfWireBox(VoxelMeshBox* box) const { return m_wireBoxes.indexOf(box); }

    const CIVector3& getOrigin() const { return m_origin; }
    void setOrigin(const CIVector3& origin) { m_origin = origin; }
    const CVector3& getModelShift() const { return m_modelShift; }
    void setModelShift(const CVector3& shift) { m_modelShift = shift; }
    const CVector3& getModelRotation() const { return m_modelRotation; }
    void setModelRotation(const CVector3& rotation) { m_modelRotation = rotation; }
    const CIntBox& getBoundingBox() const { return m_boundingBox; }
    void setBoundingBox(const CIntBox& box) { m_boundingBox = box; }
    // The union of the boxes and the point (0, 0, 0).
    void updateBoundingBox();
    // Voxels written in place of the placeholder (null: none); counted.
    Array3DYContainer<TOstrelData>* getVoxelTemplate() const { return m_template.get(); }
    void setVoxelTemplate(Array3DYContainer<TOstrelData>* voxels);

private:
    VoxelMeshBoxList m_boxes;
    CIntBox m_boundingBox{0, 0, 0, 4, 4, 4};
    CIVector3 m_origin;
    CVector3 m_modelShift{0, 0, 0};
    CVector3 m_modelRotation{0, 0, 0};
    VoxelMeshBoxList m_wireBoxes;
    qel_refptr<Array3DYContainer<TOstrelData>> m_template;
};

// The faces of an object on which other objects may be placed.
class CVoxelSolidInfo : public ReferenceADR {
public:
    CVoxelSolidInfo() = default;
    CVoxelSolidInfo(bool top, bool bottom, bool left, bool right, bool front, bool back)
        : m_top(top), m_bottom(bottom), m_left(left), m_right(right), m_front(front), m_back(back)
    {
    }
    CQelString getClassName() override { return CQelString(u"CVoxelSolidInfo"); }
    bool getTop() const { return m_top; }
    void setTop(bool v) { m_top = v; }
    bool getBottom() const { return m_bottom; }
    void setBottom(bool v) { m_bottom = v; }
    bool getLeft() const { return m_left; }
    void setLeft(bool v) { m_left = v; }
    bool getRight() const { return m_right; }
    void setRight(bool v) { m_right = v; }
    bool getFront() const { return m_front; }
    void setFront(bool v) { m_front = v; }
    bool getBack() const { return m_back; }
    void setBack(bool v) { m_back = v; }
    // The side facing along the integer direction: Left/Right by x, else
    // Bottom/Top by y, else Front/Back by z; true for the zero direction.
    bool isSolid(const CIVector3& direction) const;

private:
    bool m_top = false, m_bottom = false, m_left = false, m_right = false, m_front = false, m_back = false;
};

// A world box of a placed object with the faces it carries (not held).
struct SVoxelWorldBox {
    CIntBox box;
    CVoxelSolidInfo* solid = nullptr;
};

class VoxelMeshModul : public EntityModulContainer {
public:
    // The electronic on/off command.
    static constexpr int electronicStateCommand = 100;
    // The node kind of a switch.
    static constexpr int switchKind = 5;
    // The placeholder block type of object voxels.
    static constexpr uint32_t placeholderType = 9;

    explicit VoxelMeshModul(EntityClass* owner);
    ~VoxelMeshModul() override;
    CQelString getClassName() override { return CQelString(u"VoxelMeshModul"); }

    void doRegister(CNodeDescription* stateDescription) override;
    void afterLoad(EntityInterface* entity) override;
    void destroyEntity(EntityInterface* entity) override;

    // The lowest and highest voxel of the entity's object: its world box.
    virtual CIntBox getVoxelBox(Entity* entity) { return getWorldBox(entity); }

    // ---- per entity.
    CIVector3 getEntityPosition(Entity* entity);
    void setEntityPosition(Entity* entity, const CIVector3& voxel);
    int getEntityOrientation(Entity* entity);
    void setEntityOrientation(Entity* entity, int index);
    bool isEntityInstanced(Entity* entity);
    void setEntityInstanced(Entity* entity, bool instanced);

    // ---- settings.
    bool getWriteVoxels() const { return m_writeVoxels; }
    void setWriteVoxels(bool v) { m_writeVoxels = v; }
    bool getWaterFree() const { return m_waterFree; }
    void setWaterFree(bool v) { m_waterFree = v; }
    int getOrientationType() const { return m_orientationType; }
    void setOrientationType(int v) { m_orientationType = v; }
    float getExpandBox() const { return m_expandBox; }
    void setExpandBox(float v) { m_expandBox = v; }
    CPlaceSystem* getPlaceMode() const { return m_placeMode.get(); }
    void setPlaceMode(CPlaceSystem* system);
    ReferenceQelOB* getDescription() const { return m_description.get(); }
    void setDescription(ReferenceQelOB* description) { m_description = description; }
    CVoxelSolidInfo* getVoxelSolidInfo() const { return m_solidInfo.get(); }
    void setVoxelSolidInfo(CVoxelSolidInfo* info) { m_solidInfo = info; }
    int getElectronicType() const { return m_electronicType; }
    void setElectronicType(int v) { m_electronicType = v; }
    IValue<bool>* getSwitchStateSource() const { return m_switchState; }
    void setSwitchStateSource(IValue<bool>* source) { m_switchState = source; }
    bool getSwitchState(Entity* entity);
    void setSwitchState(Entity* entity, bool state);
    EventSource* getElectronicChangedEvent() const { return m_changed; }
    EventSource* getElectronicOnEvent() const { return m_on; }
    EventSource* getElectronicOffEvent() const { return m_off; }
    bool getUseOwnState() const { return m_useOwnState; }
    void setUseOwnState(bool v) { m_useOwnState = v; }
    IValue<int>* getOwnStateSource() const { return m_ownState; }
    void setOwnStateSource(IValue<int>* source) { m_ownState = source; }
    int getOwnState(Entity* entity);
    void setOwnState(Entity* entity, int state);
    IValue<bool>* getElectronic_BoolStateSource() { return &m_boolStateSource; }
    IValue<int>* getElectronic_IntStateSource() { return &m_intStateSource; }

    // ---- orientations (null out of range).
    VoxelMeshBoxOrientation* getOrientation(int index) const { return m_orientations.get(index); }
    int getOrientationCount() const { return m_orientations.count(); }
    void addOrientation(VoxelMeshBoxOrientation* orientation) { m_orientations.add(orientation); }
    void insertOrientation(int index, VoxelMeshBoxOrientation* orientation)
    {
        m_orientations.insert(index, orientation);
    }
    void clearOrientations() { m_orientations.clear(); }
    void deleteOrientation(int index) { m_orientations.erase(index); }
    void removeOrientation(VoxelMeshBoxOrientation* orientation) { m_orientations.remove(orientation); }
    int indexOfOrientation(VoxelMeshBoxOrientation* orientation) const
    {
        return m_orientations.indexOf(orientation);
    }

    // ---- placement and building.
    // Whether the object fits with that orientation at the voxel position;
    // the voxels come from the array when it covers the object's box, else
    // from the world. False, never a failure. Asks NetSystem::isFreeBox
    // with VOXEL_PLACECHECK (1036) for the bounding box grown by 0.01 and
    // each box grown by 0.05, then isLocked (and electronic_isLocked for
    // electronic objects), then the cells (air; no water with WaterFree).
    bool isPlaceFree(Entity* user, const CIVector3& voxel, int index, Array3DYContainer<TOstrelData>* voxels);
    CIntBox getWorldBox(Entity* entity);
    void getWorldBoxes(Entity* entity, std::vector<SVoxelWorldBox>& list);
    CIVector3 getPositionForBox(int index, const CIntBox& box) const;
    int getOrientationForDirection(const CVector3& direction) const;
    CIntBox getFirstBoundingBox() const;
    void setEntityPlacement(Entity* entity, const CIVector3& voxel, int index);
    void placeEntity(Entity* entity, const CIVector3& voxel, int index);
    // Both refuse (logged) to write into a locked area.
    void writeVoxels(Entity* entity);
    void removeVoxels(Entity* entity);
    bool hasFlatGround(Entity* user, const CIVector3& voxel, int index, Array3DYContainer<TOstrelData>* voxels);

    // ---- electronics: the node sits at the minimum corner of the world
    // box.
    virtual CIVector3 getElectronic_Position(Entity* entity);
    // The server asks the object at its electronic node for its state.
    virtual void updateElectronic_State(Entity* entity);
    virtual bool getElectronic_BoolState(Entity* entity);
    virtual int getElectronic_IntState(Entity* entity);
    virtual void updateElectronic_Switch(Entity* entity);

private:
    template <class T>
    class StateSource : public IValue<T> {
    public:
        explicit StateSource(VoxelMeshModul* owner) : m_owner(owner) {}
        T getValue(Entity* context) override;

    private:
        VoxelMeshModul* m_owner;
    };

    // The entity's orientation, null when its index is out of range.
    VoxelMeshBoxOrientation* orientationOf(Entity* entity);
    // The offset of the orientation's local cells for the entity.
    CIVector3 shiftOf(Entity* entity, VoxelMeshBoxOrientation* orientation);
    // The node state answer and whether the network drives it; false
    // without an instanced entity.
    bool readElectronicState(Entity* entity, int& state, bool& driven);
    void fireElectronicEvents(Entity* entity);
    // Fills the cells of every box of the orientation moved by d.
    void fillBoxes(VoxelMeshBoxOrientation* orientation, const CIVector3& d, Array3DYContainer<TOstrelData>& voxels,
                   bool clear);

    CDefaultItem<CIVector3>* m_position = nullptr; // owned by the state description
    CDefaultItem<int>* m_orientation = nullptr;
    CDefaultItem<bool>* m_instanced = nullptr;
    bool m_writeVoxels = true;
    bool m_waterFree = false;
    VoxelMeshList<VoxelMeshBoxOrientation> m_orientations;
    int m_orientationType = 0;
    float m_expandBox = 0;
    qel_refptr<CPlaceSystem> m_placeMode;
    qel_refptr<ReferenceQelOB> m_description; // the object description it was built from
    qel_refptr<CVoxelSolidInfo> m_solidInfo;
    int m_electronicType = 0;
    StateSource<bool> m_boolStateSource{this};
    StateSource<int> m_intStateSource{this};
    IValue<bool>* m_switchState = nullptr;
    EventSource* m_changed; // children of the container
    EventSource* m_on;
    EventSource* m_off;
    bool m_useOwnState = false;
    IValue<int>* m_ownState = nullptr;
};

} // namespace QelGame
