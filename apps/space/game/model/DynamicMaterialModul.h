// Materials of their own for the entities of a class, drawn on the client
// at run time. Every entity gets one material, made once when the entity
// enters the world or when its name is first asked for (whichever comes
// first), and destroyed when the entity leaves the world. Other modules put
// it on their model by its name, which they read from the name source
// (typically an item model's replacing material).
//
// The name is the module's unique name, "_", the MaterialName input, "_"
// and a number the module gives each entity on its first name: numbers count
// up from 1 in the order entities ask, so two live entities never share a
// name and a game run the same way names its materials the same way. An
// entity that leaves the world and enters it again keeps its number and gets
// a new material under the same name.
//
// SignModul draws a text into the material, 5 pixels in from every edge.
// Both are configured by content code only (no described properties, not
// creatable by name).
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "modul/EntityModulContainer.h"
#include "modul/NestedSource.h"
#include "modul/Value.h"
#include "text/QelString.h"

template <class T>
class CReferenceItemNull;

namespace QelGame {

class NetDynamicMaterial;
class NetSimpleGraphicObject;
class NetSystem;

// What the module keeps per entity (not saved): the client material and the
// graphic objects drawn into it.
class CDynamicMaterialData : public ReferenceADR {
public:
    CDynamicMaterialData();
    ~CDynamicMaterialData() override;
    CDynamicMaterialData(const CDynamicMaterialData&) = delete;
    CDynamicMaterialData& operator=(const CDynamicMaterialData&) = delete;

    qel_refptr<NetDynamicMaterial> material;
    std::vector<qel_refptr<NetSimpleGraphicObject>> graphicObjects;
    // The entity's name number; 0 until it is given.
    int32_t number = 0;
};

class DynamicMaterialModul : public EntityModulContainer {
public:
    explicit DynamicMaterialModul(EntityClass* owner);
    ~DynamicMaterialModul() override;

    CQelString getClassName() override;
    // The children's items, then "<name>DynamicMatData".
    void doRegister(CNodeDescription* stateDescription) override;
    // The children's, then the material (unless it exists).
    void createEntity(EntityInterface* entity) override;
    // The material is destroyed with the graphic objects drawn into it,
    // then the children's.
    void destroyEntity(EntityInterface* entity) override;
    // An entity that goes while it still has a material destroys it too.
    void destroy(EntityInterface* entity) override;

    // Makes the material when it does not exist yet, then its name. Empty
    // for an entity whose instance data has no room for the module.
    virtual CQelString getMaterialName(Entity* entity);
    // Makes the entity's material once.
    virtual void updateMaterial(Entity* entity);
    // Draws into a new material; nothing here.
    virtual void fillMaterial(Entity* /*entity*/, CDynamicMaterialData* /*data*/, NetDynamicMaterial* /*material*/) {}

    // The entity's data object, made when missing; null without room.
    CDynamicMaterialData* getData(Entity* entity);

    using MaterialNameSource =
        NestedSource<DynamicMaterialModul, CQelString, &DynamicMaterialModul::getMaterialName>;
    IValue<CQelString>* getMaterialNameSource() { return &m_materialNameSource; }

    // Inputs (not held): texture width and height in pixels (128 when
    // unset), the middle part of the name (empty) and the bitmap format
    // code (1).
    void setWidth(IValue<int>* source) { m_width = source; }
    IValue<int>* getWidth() const { return m_width; }
    int getWidthValue(Entity* entity) { return m_width ? m_width->getValue(entity) : 128; }
    void setHeight(IValue<int>* source) { m_height = source; }
    IValue<int>* getHeight() const { return m_height; }
    int getHeightValue(Entity* entity) { return m_height ? m_height->getValue(entity) : 128; }
    void setMaterialName(IValue<CQelString>* source) { m_materialName = source; }
    IValue<CQelString>* getMaterialNameInput() const { return m_materialName; }
    CQelString getMaterialNameValue(Entity* entity)
    {
        return m_materialName ? m_materialName->getValue(entity) : CQelString();
    }
    void setFormat(IValue<int>* source) { m_format = source; }
    IValue<int>* getFormat() const { return m_format; }
    int getFormatValue(Entity* entity) { return m_format ? m_format->getValue(entity) : 1; }

protected:
    // The net system of the entity's server; null without one.
    static NetSystem* netSystemOf(Entity* entity);

private:
    // The entity's material name; gives the entity its number first.
    CQelString nameOf(Entity* entity, CDynamicMaterialData* data);
    // The material goes, and what was drawn into it.
    void releaseMaterial(Entity* entity);

    CReferenceItemNull<CDynamicMaterialData>* m_dataItem = nullptr; // owned by the state description
    IValue<int>* m_width = nullptr;
    IValue<int>* m_height = nullptr;
    IValue<CQelString>* m_materialName = nullptr;
    IValue<int>* m_format = nullptr;
    int32_t m_lastNumber = 0;
    MaterialNameSource m_materialNameSource{this};
};

class SignModul : public DynamicMaterialModul {
public:
    explicit SignModul(EntityClass* owner) : DynamicMaterialModul(owner) {}

    CQelString getClassName() override;
    // A layer with one text object in it, drawn 5 pixels in from the edges
    // of the material's texture.
    void fillMaterial(Entity* entity, CDynamicMaterialData* data, NetDynamicMaterial* material) override;
    // Sets the text of the entity's text object again (the client redraws
    // only a changed text); nothing while the entity has no material.
    virtual void updateText(Entity* entity);

    // The text shown (empty when unset; not held).
    void setText(IValue<CQelString>* source) { m_text = source; }
    IValue<CQelString>* getText() const { return m_text; }
    CQelString getTextValue(Entity* entity) { return m_text ? m_text->getValue(entity) : CQelString(); }

private:
    IValue<CQelString>* m_text = nullptr;
};

} // namespace QelGame
