// Plant models: the element trees a tree of the world population draws
// (trunks and branches as extrusions, rings, single pieces), with the value
// and vector definitions and the knots of their curves. A mod builds and
// edits them while the world's objects load and hands them to a tree
// (COstrelTreeEntity.addPlantsInstance). The generation workers read them
// without a lock: once the population is frozen the tree freezes its models
// too, and from then on every change throws IllegalStateException "<class>
// is in use by the world generation" and changes nothing.
//
// Every change needs permission_generationsystem_voxeltypes_entities (a
// tree's models are the world population's, the server's own trees among
// them); reading and making new parts need none. A model loads by content
// name through the mounted file systems (loadFromFile); nothing is saved
// from Java, and generation stays the engine's (its random context and
// targets are engine internals).
%{
#include "voxel/generate/plants/PlantModel.h"
%}

ORB_COUNTED(CAnimatedSpline)
ORB_COUNTED(CValueDefinition)
ORB_COUNTED(CVectorDefinition)
ORB_COUNTED(CALElement)
ORB_COUNTED(CALSingleElement)
ORB_COUNTED(CALExtrusion)
ORB_COUNTED(CALRingElement)
ORB_COUNTED(CALPlant)

// A change of a plant model's part: the permission, then the freeze.
%define ORB_PLANT_CHANGE(Class, Member)
%exception Class::Member {
    ORB_THREAD_CHECK
    ORB_PERMISSION_CHECK(MOD_PERMISSION_GENERATIONSYSTEM_VOXELTYPES_ENTITIES)
    if (arg1->isFrozen()) {
        throwJavaIllegalState(jenv, #Class " is in use by the world generation");
        return $null;
    }
    ORB_CALL
}
%enddef
%define ORB_PLANT_LIST(Class, Name)
ORB_PLANT_CHANGE(Class, add##Name)
ORB_PLANT_CHANGE(Class, insert##Name)
ORB_PLANT_CHANGE(Class, remove##Name)
ORB_PLANT_CHANGE(Class, delete##Name)
ORB_PLANT_CHANGE(Class, clear##Name)
%enddef

// One knot of a value curve: Position.x the parameter, Position.y the value,
// with the slopes at which a segment arrives and leaves.
ORB_PLANT_CHANGE(CAnimatedSpline, setPosition)
ORB_PLANT_CHANGE(CAnimatedSpline, setLastM)
ORB_PLANT_CHANGE(CAnimatedSpline, setNextM)
class CAnimatedSpline : public ReferenceADR {
public:
    CAnimatedSpline();
    bool isFrozen() const;
    CVector2 getPosition() const;
    void setPosition(const CVector2& v);
    float getLastM() const;
    void setLastM(float v);
    float getNextM() const;
    void setNextM(float v);
};

// A ramp from Start to Ende through one of 22 operations (2 the knot curve
// of Items, 21 a random draw), times a ramp from StartScal to EndeScal. The
// list's get, insert and delete answer null or false outside it.
ORB_PLANT_CHANGE(CValueDefinition, setStart)
ORB_PLANT_CHANGE(CValueDefinition, setEnde)
ORB_PLANT_CHANGE(CValueDefinition, setStartScal)
ORB_PLANT_CHANGE(CValueDefinition, setEndeScal)
ORB_PLANT_CHANGE(CValueDefinition, setOperation)
ORB_PLANT_LIST(CValueDefinition, Items)
class CValueDefinition : public ReferenceADR {
public:
    CValueDefinition();
    explicit CValueDefinition(float value);
    bool isFrozen() const;
    float getStart() const;
    void setStart(float v);
    float getEnde() const;
    void setEnde(float v);
    float getStartScal() const;
    void setStartScal(float v);
    float getEndeScal() const;
    void setEndeScal(float v);
    int getOperation() const;
    void setOperation(int v);
    CAnimatedSpline* getItems(int index) const;
    int getItemsCount() const;
    void addItems(CAnimatedSpline* element);
    bool insertItems(int index, CAnimatedSpline* element);
    bool removeItems(CAnimatedSpline* element);
    bool deleteItems(int index);
    void clearItems();
    int indexOfItems(CAnimatedSpline* element) const;
};

// Three value definitions; a null one counts as 0.
ORB_PLANT_CHANGE(CVectorDefinition, setX)
ORB_PLANT_CHANGE(CVectorDefinition, setY)
ORB_PLANT_CHANGE(CVectorDefinition, setZ)
class CVectorDefinition : public ReferenceADR {
public:
    CVectorDefinition();
    explicit CVectorDefinition(const CVector3& value);
    bool isFrozen() const;
    CValueDefinition* getX() const;
    void setX(CValueDefinition* v);
    CValueDefinition* getY() const;
    void setY(CValueDefinition* v);
    CValueDefinition* getZ() const;
    void setZ(CValueDefinition* v);
};

// What every element has: its frames, its primitive, the definitions that
// scale its children, and the child elements (add and insert refuse one
// that would make the element its own ancestor, and a null child is
// skipped by the generation).
ORB_PLANT_CHANGE(CALElement, setSysPosition)
ORB_PLANT_CHANGE(CALElement, setSysRotation)
ORB_PLANT_CHANGE(CALElement, setSysScal)
ORB_PLANT_CHANGE(CALElement, setPrimPosition)
ORB_PLANT_CHANGE(CALElement, setPrimRotation)
ORB_PLANT_CHANGE(CALElement, setPrimScal)
ORB_PLANT_CHANGE(CALElement, setShapeName)
ORB_PLANT_CHANGE(CALElement, setMaterial)
ORB_PLANT_CHANGE(CALElement, setResX)
ORB_PLANT_CHANGE(CALElement, setResY)
ORB_PLANT_CHANGE(CALElement, setParentPosition)
ORB_PLANT_CHANGE(CALElement, setBottomRadius)
ORB_PLANT_CHANGE(CALElement, setTopRadius)
ORB_PLANT_CHANGE(CALElement, setElementCount)
ORB_PLANT_CHANGE(CALElement, setElementBranches)
ORB_PLANT_CHANGE(CALElement, setElementSize)
ORB_PLANT_CHANGE(CALElement, setElementTranslation)
ORB_PLANT_CHANGE(CALElement, setElementRotation)
ORB_PLANT_CHANGE(CALElement, setElementSubRotation)
ORB_PLANT_CHANGE(CALElement, setElementCSubRotation)
ORB_PLANT_LIST(CALElement, Items)
%nodefaultctor CALElement;
class CALElement : public ReferenceADR {
public:
    bool isFrozen() const;
    CVector3 getSysPosition() const;
    void setSysPosition(const CVector3& v);
    CVector3 getSysRotation() const;
    void setSysRotation(const CVector3& v);
    CVector3 getSysScal() const;
    void setSysScal(const CVector3& v);
    CVector3 getPrimPosition() const;
    void setPrimPosition(const CVector3& v);
    CVector3 getPrimRotation() const;
    void setPrimRotation(const CVector3& v);
    CVector3 getPrimScal() const;
    void setPrimScal(const CVector3& v);
    CQelString getShapeName() const;
    void setShapeName(const CQelString& v);
    CQelString getMaterial() const;
    void setMaterial(const CQelString& v);
    int getResX() const;
    void setResX(int v);
    int getResY() const;
    void setResY(int v);
    int getParentPosition() const;
    void setParentPosition(int v);
    float getBottomRadius() const;
    void setBottomRadius(float v);
    float getTopRadius() const;
    void setTopRadius(float v);
    CValueDefinition* getElementCount() const;
    void setElementCount(CValueDefinition* v);
    CValueDefinition* getElementBranches() const;
    void setElementBranches(CValueDefinition* v);
    CVectorDefinition* getElementSize() const;
    void setElementSize(CVectorDefinition* v);
    CVectorDefinition* getElementTranslation() const;
    void setElementTranslation(CVectorDefinition* v);
    CVectorDefinition* getElementRotation() const;
    void setElementRotation(CVectorDefinition* v);
    CVectorDefinition* getElementSubRotation() const;
    void setElementSubRotation(CVectorDefinition* v);
    CVectorDefinition* getElementCSubRotation() const;
    void setElementCSubRotation(CVectorDefinition* v);
    CALElement* getItems(int index) const;
    int getItemsCount() const;
    CALElement* addItems(CALElement* element);
    bool insertItems(int index, CALElement* element);
    bool removeItems(CALElement* element);
    bool deleteItems(int index);
    void clearItems();
    int indexOfItems(CALElement* element) const;
};
// The number of child elements, also on extrusions and rings, whose
// getItemsCount is their segment count.
%extend CALElement {
    int getChildCount() const { return $self->getItemsList().getCount(); }
}

// One piece.
ORB_PLANT_CHANGE(CALSingleElement, setSize)
class CALSingleElement : public CALElement {
public:
    CALSingleElement();
    CVector3 getSize() const;
    void setSize(const CVector3& v);
};

// The members extrusions and rings share: the segment count (which hides
// the element's child count on these two kinds), the size unit and four
// vector definitions.
%define ORB_PLANT_SEGMENTED(Class)
ORB_PLANT_CHANGE(Class, setItemsCount)
ORB_PLANT_CHANGE(Class, setStdSize)
ORB_PLANT_CHANGE(Class, setSubRotation)
ORB_PLANT_CHANGE(Class, setCSubRotation)
ORB_PLANT_CHANGE(Class, setSize)
ORB_PLANT_CHANGE(Class, setScale)
%enddef
%define ORB_PLANT_SEGMENTED_MEMBERS
    int getItemsCount() const;
    void setItemsCount(int v);
    float getStdSize() const;
    void setStdSize(float v);
    CVectorDefinition* getSubRotation() const;
    void setSubRotation(CVectorDefinition* v);
    CVectorDefinition* getCSubRotation() const;
    void setCSubRotation(CVectorDefinition* v);
    CVectorDefinition* getSize() const;
    void setSize(CVectorDefinition* v);
    CVectorDefinition* getScale() const;
    void setScale(CVectorDefinition* v);
%enddef

// A chain of segments (a trunk, a branch).
ORB_PLANT_SEGMENTED(CALExtrusion)
ORB_PLANT_CHANGE(CALExtrusion, setTranslation)
ORB_PLANT_CHANGE(CALExtrusion, setRotation)
ORB_PLANT_CHANGE(CALExtrusion, setBranches)
ORB_PLANT_CHANGE(CALExtrusion, setBranchMove)
ORB_PLANT_CHANGE(CALExtrusion, setPairs)
ORB_PLANT_CHANGE(CALExtrusion, setChangeSides)
class CALExtrusion : public CALElement {
public:
    CALExtrusion();
    ORB_PLANT_SEGMENTED_MEMBERS
    CVectorDefinition* getTranslation() const;
    void setTranslation(CVectorDefinition* v);
    CVectorDefinition* getRotation() const;
    void setRotation(CVectorDefinition* v);
    CValueDefinition* getBranches() const;
    void setBranches(CValueDefinition* v);
    CValueDefinition* getBranchMove() const;
    void setBranchMove(CValueDefinition* v);
    bool getPairs() const;
    void setPairs(bool v);
    bool getChangeSides() const;
    void setChangeSides(bool v);
};

// A ring of pieces around an axis (angles in degrees).
ORB_PLANT_SEGMENTED(CALRingElement)
ORB_PLANT_CHANGE(CALRingElement, setRadius)
ORB_PLANT_CHANGE(CALRingElement, setStartAngle)
ORB_PLANT_CHANGE(CALRingElement, setStopAngle)
class CALRingElement : public CALElement {
public:
    CALRingElement();
    ORB_PLANT_SEGMENTED_MEMBERS
    CVectorDefinition* getRadius() const;
    void setRadius(CVectorDefinition* v);
    CVector3 getStartAngle() const;
    void setStartAngle(const CVector3& v);
    CVector3 getStopAngle() const;
    void setStopAngle(const CVector3& v);
};

// The plant: its root element and the offset it is drawn at. loadFromFile
// reads a plant file by content name (relative, inside the game folder or
// the package; ".." and disk paths are refused) and answers the loader's
// code; its root element replaces the plant's.
ORB_PLANT_CHANGE(CALPlant, setElement)
ORB_PLANT_CHANGE(CALPlant, setMovement)
ORB_PLANT_CHANGE(CALPlant, loadFromContentFile)
%rename(loadFromFile) CALPlant::loadFromContentFile;
class CALPlant : public ReferenceADR {
public:
    CALPlant();
    bool isFrozen() const;
    CALElement* getElement() const;
    void setElement(CALElement* v);
    CVector3 getMovement() const;
    void setMovement(const CVector3& v);
    int loadFromContentFile(const CQelString& name);
};
