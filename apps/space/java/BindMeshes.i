// Model descriptions a mod builds (a tree: a controller holding a model, a
// model holding further models, each with its material substitutions) and
// the handle through which a shown model is changed.
// The descriptions are counted records Java owns; each proxy holds one
// reference, and a list's elements are held by the list. Lists answer null
// or false for an index outside them and refuse an element that would make
// the tree a cycle. Building them needs no permission: a description does
// nothing until it is shown. Showing it (NetEntity.setModel) and changing a
// shown model through its control need permission_engine (Permissions.i).
%{
#include "description/ModelDescription.h"
%}


class CAdvMaterialReplace : public ReferenceADR {
public:
    CAdvMaterialReplace();
    CQelString getMaterial_Old_InternName() const;
    void setMaterial_Old_InternName(const CQelString& v);
    CQelString getMaterial_New_PrecacheName() const;
    void setMaterial_New_PrecacheName(const CQelString& v);
};

%define ORB_MESH_LIST(Type, Name)
    Type* get##Name(int index) const;
    int get##Name##Count() const;
    bool remove##Name(Type* element);
    bool delete##Name(int index);
    void clear##Name();
    int indexOf##Name(Type* element) const;
    bool insert##Name(int index, Type* element);
%enddef

// No empty element joins a list (the scene's walks expect descriptions).
ORB_CHECKED(CAdvBaseMesh::addChildren, !arg2, SWIG_JavaNullPointerException, "null list element")
ORB_CHECKED(CAdvBaseMesh::insertChildren, !arg3, SWIG_JavaNullPointerException, "null list element")
ORB_CHECKED(CAdvBaseMesh::addMaterialReplace, !arg2, SWIG_JavaNullPointerException, "null list element")
ORB_CHECKED(CAdvBaseMesh::insertMaterialReplace, !arg3, SWIG_JavaNullPointerException, "null list element")
class CAdvBaseMesh : public ReferenceADR {
public:
    CAdvBaseMesh();
    int getName() const;
    void setName(int v);
    CVector3 getPosition() const;
    void setPosition(CVector3 v);
    CVector3 getRotation() const;
    void setRotation(CVector3 v);
    CVector3 getScal() const;
    void setScal(CVector3 v);
    bool getVisible() const;
    void setVisible(bool v);
    int getMeshMode() const;
    void setMeshMode(int v);
    int getMeshFlags() const;
    void setMeshFlags(int v);
    float getMeshMaxDistance() const;
    void setMeshMaxDistance(float v);
    // The element, or null when it would close a cycle.
    CAdvBaseMesh* addChildren(CAdvBaseMesh* element);
    ORB_MESH_LIST(CAdvBaseMesh, Children)
    void addMaterialReplace(CAdvMaterialReplace* element);
    ORB_MESH_LIST(CAdvMaterialReplace, MaterialReplace)
    bool reaches(const CAdvBaseMesh* candidate) const;
};

class CAdvModel : public CAdvBaseMesh {
public:
    CAdvModel();
    CQelString getFileName() const;
    void setFileName(const CQelString& v);
};

class CAdvancedMeshController : public CAdvBaseMesh {
public:
    CAdvancedMeshController();
    CAdvBaseMesh* getMesh() const;
    // Refused (nothing changes) when the mesh is this controller or holds it.
    void setMesh(CAdvBaseMesh* mesh);
};

// The shown model's control: model is the Name of the addressed node;
// property 0 position, 1 rotation, 2 scale (3f), 0 visibility (b); an empty
// new name removes the substitution of the old one.
%nodefaultctor CAdvMeshControl;
class CAdvMeshControl : public ReferenceADR {
public:
    virtual void setModelProperty3f(int model, int property, CVector3 value);
    virtual void setModelPropertyb(int model, int property, bool value);
    virtual void setMaterialReplace(int model, const CQelString& oldName, const CQelString& newName);
};

// A world object shows the model the description describes; the answer is
// the shown model's control (null when the object shows none).
namespace QelGame {
%extend NetEntity {
    ::CAdvMeshControl* setModel(::CAdvancedMeshController* description) { return $self->setModel(description); }
}
} // namespace QelGame
