// The model module of the simple entities: block and inventory items, tools
// and weapons lying in the world, placed voxel objects. It shows one model
// file on the entity's world object, optionally with one of its materials
// replaced by another (signs put their text material there), gives the
// entity its bounding box and the collision system of its class, and with
// UseVisible keeps a visible flag per entity (item "<name>visible", true for
// a new entity): a hidden entity is neither drawn nor collides. It also
// names model and skeleton files loaded ahead with the class.
#pragma once

#include <vector>

#include "core/RefPtr.h"
#include "math/Box.h"
#include "model/ModelModul.h"
#include "modul/Value.h"
#include "text/QelString.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class ItemModel : public ModelModul {
public:
    static constexpr int classNumber = 893621;
    // Shown when no model is named.
    static constexpr const char16_t* dummyModel = u"models/dummy.qel3d";

    explicit ItemModel(EntityClass* owner);
    ~ItemModel() override;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"ItemModel"); }
    CQelString getCategory() override { return CQelString(u"Rendering/Model"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    // The children's items; with UseVisible "<name>visible" (true); then the
    // class's collision system, replacing the one held.
    void doRegister(CNodeDescription* stateDescription) override;
    // updateModel, then the children's; an entity whose flag says hidden
    // stays hidden.
    void createEntity(EntityInterface* entity) override;
    // The children's, then the member model, the precache models and the
    // precache skeletons, in that order.
    void precache() override;

    // Sends the model, then the box or the collision system alone, then
    // collision type 1, to the entity's world object (none: nothing). The
    // model: with ReplaceMaterial a mesh controller over the model file
    // with one material replacement; else the Model input's file
    // (precached), the member model, or the dummy model (precached).
    void updateModel(EntityInterface* entity);

    // ---- visibility; without UseVisible these do nothing and every entity
    // counts as visible.
    void setVisible(EntityInterface* entity, bool visible) override;
    void swapVisible(EntityInterface* entity) override;
    bool isVisible(Entity* entity);
    // The view mode and collision of the stored flag; without UseVisible
    // collision type 1 alone.
    void applyVisibility(EntityInterface* entity);

    // ---- accessors (sources are not held)
    void setModel(const CQelString& file) { m_model = file; }
    CQelString getModel() const { return m_model; }
    void setMeshDescription(const TMeshDescription& mesh) { m_meshDescription = mesh; }
    TMeshDescription getMeshDescription() const { return m_meshDescription; }
    // The mesh description is not kept.
    void addPrecacheModel(const CQelString& file, const TMeshDescription& mesh = TMeshDescription());
    void addPrecacheSkelet(const CQelString& file) { m_precacheSkelets.push_back(file); }
    void setUseVisible(bool use) { m_useVisible = use; }
    bool getUseVisible() const { return m_useVisible; }
    void setModelInput(IValue<CQelString>* source) { m_modelInput = source; }
    IValue<CQelString>* getModelInput() const { return m_modelInput; }
    void setReplaceMaterialOld(IValue<CQelString>* source) { m_replaceMaterialOld = source; }
    IValue<CQelString>* getReplaceMaterialOld() const { return m_replaceMaterialOld; }
    void setReplaceMaterialNew(IValue<CQelString>* source) { m_replaceMaterialNew = source; }
    IValue<CQelString>* getReplaceMaterialNew() const { return m_replaceMaterialNew; }
    void setReplaceMaterial(bool replace) { m_replaceMaterial = replace; }
    bool getReplaceMaterial() const { return m_replaceMaterial; }
    void setUseBBox(bool use) { m_useBBox = use; }
    bool getUseBBox() const { return m_useBBox; }
    void setBoundingBox(const CBox& box) { m_boundingBox = box; }
    CBox getBoundingBox() const { return m_boundingBox; }
    // The inputs' values; empty when unset.
    CQelString getModelInputValue(Entity* entity) { return valueOf(m_modelInput, entity); }
    CQelString getReplaceMaterialOldValue(Entity* entity) { return valueOf(m_replaceMaterialOld, entity); }
    CQelString getReplaceMaterialNewValue(Entity* entity) { return valueOf(m_replaceMaterialNew, entity); }
    CCollisionSystem* getCollisionSystem() const { return m_collisionSystem.get(); }

private:
    static CQelString valueOf(IValue<CQelString>* source, Entity* entity)
    {
        return source ? source->getValue(entity) : CQelString();
    }
    bool getVisibleFlag(Entity* entity);

    IValue<CQelString>* m_replaceMaterialOld = nullptr;
    IValue<CQelString>* m_replaceMaterialNew = nullptr;
    bool m_replaceMaterial = false;
    bool m_useBBox = false;
    CBox m_boundingBox{0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    CQelString m_model;
    bool m_useVisible = false;
    std::vector<CQelString> m_precacheModels;
    std::vector<CQelString> m_precacheSkelets;
    TMeshDescription m_meshDescription{bmSmallObject, -1, -1.0f};
    IValue<CQelString>* m_modelInput = nullptr;
    CDefaultItem<bool>* m_visible = nullptr; // owned by the state description
    qel_refptr<CCollisionSystem> m_collisionSystem;
};

} // namespace QelGame
