// Model descriptions: plain reference-counted records that say which model
// files an entity shows, where each sits relative to its parent, how the
// scene manager treats its meshes and which of its materials are exchanged.
// A tree: a root CAdvancedMeshController holds one CAdvModel, every model may
// hold further models as children. Game modules and Java mods build them; the
// instanced advanced mesh turns a tree into scene instances.
//
// Lists are CReferenceList<T> and references qel_refptr, so a setter takes
// the new reference before it lets the old one go. Indices out of range give
// null or change nothing (mods call these), and a description never becomes
// its own descendant: adding, inserting, setting the Mesh or reading an
// archive link that would close a cycle is refused.
#pragma once

#include <vector>

#include "containers/GrowList.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "description/DescriptionList.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CXNode;
class CWriteReadInterface;

class CAdvMaterialReplace : public ReferenceADR {
public:
    static SCode typeCode() { return SCode(2766550); }

    ~CAdvMaterialReplace() override;
    SCode GetTypeCode() override { return typeCode(); }
    CQelString getClassName() override { return CQelString(u"CAdvMaterialReplace"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    CQelString getMaterial_Old_InternName() const { return m_oldInternName; }
    void setMaterial_Old_InternName(const CQelString& v) { m_oldInternName = v; }
    CQelString getMaterial_New_PrecacheName() const { return m_newPrecacheName; }
    void setMaterial_New_PrecacheName(const CQelString& v) { m_newPrecacheName = v; }

private:
    CQelString m_oldInternName;
    CQelString m_newPrecacheName;
};

class CAdvBaseMesh : public ReferenceADR {
public:
    static SCode typeCode() { return SCode(276568); }

    CAdvBaseMesh() = default;
    ~CAdvBaseMesh() override;

    SCode GetTypeCode() override { return typeCode(); }
    CQelString getClassName() override { return CQelString(u"CAdvBaseMesh"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    int getName() const { return m_name; }
    void setName(int v) { m_name = v; }
    CVector3 getPosition() const { return m_position; }
    void setPosition(CVector3 v) { m_position = v; }
    CVector3 getRotation() const { return m_rotation; }
    void setRotation(CVector3 v) { m_rotation = v; }
    CVector3 getScal() const { return m_scal; }
    void setScal(CVector3 v) { m_scal = v; }
    bool getVisible() const { return m_visible; }
    void setVisible(bool v) { m_visible = v; }
    int getMeshMode() const { return m_meshMode; }
    void setMeshMode(int v) { m_meshMode = v; }
    int getMeshFlags() const { return m_meshFlags; }
    void setMeshFlags(int v) { m_meshFlags = v; }
    float getMeshMaxDistance() const { return m_meshMaxDistance; }
    void setMeshMaxDistance(float v) { m_meshMaxDistance = v; }

    // Children; add and insert refuse an element that would close a cycle.
    ORB_DESCRIPTION_LIST_REFUSING(CAdvBaseMesh, Children, m_children, wouldCycle)

    // Material substitutions.
    ORB_DESCRIPTION_LIST(CAdvMaterialReplace, MaterialReplace, m_materialReplace)

    // True when candidate is this description or lies below it (children,
    // and a controller's Mesh). Shared sub-trees are walked once.
    bool reaches(const CAdvBaseMesh* candidate) const;
    // True when holding element below this description would make a cycle.
    bool wouldCycle(const CAdvBaseMesh* element) const { return element && element->reaches(this); }

    // The descriptions directly below this one (children; a controller adds
    // its Mesh), for walks.
    virtual void collectBelow(std::vector<const CAdvBaseMesh*>& out) const;

    CReferenceList<CAdvBaseMesh>& childList() { return m_children; }

private:
    int m_name = 0;
    CReferenceList<CAdvBaseMesh> m_children;
    CVector3 m_position{0.0f, 0.0f, 0.0f};
    CVector3 m_rotation{0.0f, 0.0f, 0.0f};
    CVector3 m_scal{1.0f, 1.0f, 1.0f};
    bool m_visible = true;
    CReferenceList<CAdvMaterialReplace> m_materialReplace;
    int m_meshMode = 4;
    int m_meshFlags = -1;
    float m_meshMaxDistance = -1.0f;
};

class CAdvModel : public CAdvBaseMesh {
public:
    ~CAdvModel() override;
    CQelString getClassName() override { return CQelString(u"CAdvModel"); }

    CQelString getFileName() const { return m_fileName; }
    void setFileName(const CQelString& v) { m_fileName = v; }

private:
    CQelString m_fileName;
};

class CAdvancedMeshController : public CAdvBaseMesh {
public:
    ~CAdvancedMeshController() override;
    CQelString getClassName() override { return CQelString(u"CAdvancedMeshController"); }

    CAdvBaseMesh* getMesh() const { return m_mesh.get(); }
    // Refused (nothing changes) when mesh is this controller or holds it.
    void setMesh(CAdvBaseMesh* mesh);

    void collectBelow(std::vector<const CAdvBaseMesh*>& out) const override;

private:
    qel_refptr<CAdvBaseMesh> m_mesh;
};

// A hang-in point: a named place on a skeleton where model descriptions are
// attached. Never archived; keeps the all-zero type code.
class CHangInDesc : public ReferenceADR {
public:
    ~CHangInDesc() override;
    CQelString getClassName() override { return CQelString(u"CHangInDesc"); }

    CQelString getName() const { return m_name; }
    void setName(const CQelString& v) { m_name = v; }
    CQelString getJoint() const { return m_joint; }
    void setJoint(const CQelString& v) { m_joint = v; }
    CVector3 getPosition() const { return m_position; }
    void setPosition(CVector3 v) { m_position = v; }
    CVector3 getRotation() const { return m_rotation; }
    void setRotation(CVector3 v) { m_rotation = v; }
    CVector3 getScal() const { return m_scal; }
    void setScal(CVector3 v) { m_scal = v; }
    bool getDefaultVisibility() const { return m_defaultVisibility; }
    void setDefaultVisibility(bool v) { m_defaultVisibility = v; }
    CQelString getControlCurve() const { return m_controlCurve; }
    void setControlCurve(const CQelString& v) { m_controlCurve = v; }
    float getControlValue() const { return m_controlValue; }
    void setControlValue(float v) { m_controlValue = v; }
    bool getConditionLesser() const { return m_conditionLesser; }
    void setConditionLesser(bool v) { m_conditionLesser = v; }

private:
    CQelString m_name;
    CQelString m_joint;
    CVector3 m_position{0.0f, 0.0f, 0.0f};
    CVector3 m_rotation{0.0f, 0.0f, 0.0f};
    CVector3 m_scal{1.0f, 1.0f, 1.0f};
    bool m_defaultVisibility = true;
    CQelString m_controlCurve;
    float m_controlValue = 0.5f;
    bool m_conditionLesser = false;
};

// The handle through which the models of a shown description are changed.
// model is the description's Name of the addressed node.
class CAdvMeshControl : public ReferenceADR {
public:
    // Property 0 position, 1 rotation, 2 scale; others do nothing.
    virtual void setModelProperty3f(int model, int property, CVector3 value) = 0;
    // Property 0 visibility; others do nothing.
    virtual void setModelPropertyb(int model, int property, bool value) = 0;
    // An empty new name removes the substitution of oldName.
    virtual void setMaterialReplace(int model, const CQelString& oldName, const CQelString& newName) = 0;
};
