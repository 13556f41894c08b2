// Plant models: a tree, palm, cactus or root as a hierarchy of parametric
// elements. An element places pieces of geometry (one piece, a chain of
// segments, a ring of pieces) on which its child elements hang; the numbers
// that vary along it are value definitions (PlantValues.h). CALPlant holds
// the root element and an offset, and reads and writes the plant files:
// XML object files whose root object is the root element.
//
// Files come from the game folder and from mods, so an element never holds
// its own ancestor: adding or inserting such a child, or reading a link in a
// file that would close a cycle, is refused (a file that tries it is refused
// whole). Definitions and children a file leaves out stay null; generation
// counts a null definition as 0 and skips a null child.
#pragma once

#include <cstdint>

#include "containers/GrowList.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "description/DescriptionList.h"
#include "math/Vector.h"
#include "text/QelString.h"
#include "voxel/generate/plants/PlantValues.h"

class CGenerateTarget;
class CALElementInfo;
class CMatrix;
class MatrixStack;

// The factors and counts an element is generated with; a parent scales them
// for its children (CALElement::makeChildParams).
struct TPlantGenerateParams {
    float countFactor = 1.0f;    // segment counts of extrusions and rings
    float branchesFactor = 1.0f; // branching probability of extrusions
    int32_t steps[5] = {1, 1, 1, 1, 1};
    CVector3 size{1.0f, 1.0f, 1.0f};
    CVector3 translation{1.0f, 1.0f, 1.0f};
    CVector3 rotation{1.0f, 1.0f, 1.0f};
    CVector3 subRotation{1.0f, 1.0f, 1.0f};
    CVector3 cSubRotation{1.0f, 1.0f, 1.0f};

    // A child hangs on every segment whose index is 0 or a multiple of it.
    int32_t branchStep() const { return steps[3]; }
};

class CALElement : public ReferenceADR, public CPopulationFrozen {
public:
    CALElement();

    SCode GetTypeCode() override;
    CQelString getClassName() override { return CQelString(u"CALElement"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    // The notice, then every child element's.
    void deleteMe(CQelOB* info) override;

    // Lays out the element's pieces in the stack's current frame, grows its
    // children on them and hands the pieces to the target (children first).
    // Nothing in the base.
    virtual void generate(TPlantRandom& random, MatrixStack* stack, CGenerateTarget* target,
                          const TPlantGenerateParams& params) const;

    CVector3 getSysPosition() const { return m_sysPosition; }
    void setSysPosition(const CVector3& v) { m_sysPosition = v; }
    CVector3 getSysRotation() const { return m_sysRotation; }
    void setSysRotation(const CVector3& v) { m_sysRotation = v; }
    CVector3 getSysScal() const { return m_sysScal; }
    void setSysScal(const CVector3& v) { m_sysScal = v; }
    CVector3 getPrimPosition() const { return m_primPosition; }
    void setPrimPosition(const CVector3& v) { m_primPosition = v; }
    CVector3 getPrimRotation() const { return m_primRotation; }
    void setPrimRotation(const CVector3& v) { m_primRotation = v; }
    CVector3 getPrimScal() const { return m_primScal; }
    void setPrimScal(const CVector3& v) { m_primScal = v; }
    CQelString getShapeName() const { return m_shapeName; }
    void setShapeName(const CQelString& v) { m_shapeName = v; }
    CQelString getMaterial() const { return m_material; }
    void setMaterial(const CQelString& v) { m_material = v; }
    int getResX() const { return m_resX; }
    void setResX(int v) { m_resX = v; }
    int getResY() const { return m_resY; }
    void setResY(int v) { m_resY = v; }
    int getParentPosition() const { return m_parentPosition; }
    void setParentPosition(int v) { m_parentPosition = v; }
    float getBottomRadius() const { return m_bottomRadius; }
    void setBottomRadius(float v) { m_bottomRadius = v; }
    float getTopRadius() const { return m_topRadius; }
    void setTopRadius(float v) { m_topRadius = v; }
    ORB_PLANT_REFERENCE(CValueDefinition, ElementCount, m_elementCount)
    ORB_PLANT_REFERENCE(CValueDefinition, ElementBranches, m_elementBranches)
    ORB_PLANT_REFERENCE(CVectorDefinition, ElementSize, m_elementSize)
    ORB_PLANT_REFERENCE(CVectorDefinition, ElementTranslation, m_elementTranslation)
    ORB_PLANT_REFERENCE(CVectorDefinition, ElementRotation, m_elementRotation)
    ORB_PLANT_REFERENCE(CVectorDefinition, ElementSubRotation, m_elementSubRotation)
    ORB_PLANT_REFERENCE(CVectorDefinition, ElementCSubRotation, m_elementCSubRotation)

    // The child elements; add and insert refuse one that would make this
    // element its own descendant.
    ORB_DESCRIPTION_LIST_REFUSING(CALElement, Items, m_items, wouldCycle)

    // True when candidate is this element or lies below it (shared sub-trees
    // are walked once).
    bool reaches(const CALElement* candidate) const;
    bool wouldCycle(const CALElement* element) const { return element && element->reaches(this); }

    // The parameters this element hands to a child at t: params scaled by
    // ElementCount, ElementBranches, ElementSize, ElementTranslation,
    // ElementRotation, ElementSubRotation and ElementCSubRotation, evaluated
    // in that order.
    TPlantGenerateParams makeChildParams(TPlantRandom& random, const TPlantGenerateParams& params, float t) const;
    // Hands the pieces to the target with this element's primitive settings.
    void emitPieces(CGenerateTarget* target, const CReferenceList<CALElementInfo>& pieces) const;

    // Freezes the element, its definitions and its child elements, walked
    // without recursion (a part frozen already is passed over: what lies
    // below it is frozen too).
    void freezeAll();

protected:
    // Freezes the element and its own definitions (not its children).
    virtual void freezeParts();

    // Generation helpers (PlantGeometry.cpp).
    // Pushes the element's own frame when the stack has room for `frames`
    // more entries and the work budget is not spent; false (logged once per
    // generation) otherwise, and then nothing is pushed.
    bool enterFrame(TPlantRandom& random, MatrixStack* stack, int frames) const;
    // Records a new piece from the stack's current frame, or null when the
    // work budget is spent.
    CALElementInfo* recordPiece(TPlantRandom& random, CReferenceList<CALElementInfo>& pieces) const;
    // The children that hang on the segment of count (every child for
    // segment -1), each with its parameters at t.
    void generateChildren(TPlantRandom& random, MatrixStack* stack, CGenerateTarget* target,
                          const TPlantGenerateParams& params, float t, int segment, int count) const;

    CVector3 m_sysPosition{0.0f, 0.0f, 0.0f};
    CVector3 m_sysRotation{0.0f, 0.0f, 0.0f};
    CVector3 m_sysScal{1.0f, 1.0f, 1.0f};
    CVector3 m_primPosition{0.0f, 0.0f, 0.0f};
    CVector3 m_primRotation{0.0f, 0.0f, 0.0f};
    CVector3 m_primScal{1.0f, 1.0f, 1.0f};
    CQelString m_shapeName;
    int32_t m_resX = 1;
    int32_t m_resY = 1;
    float m_bottomRadius = 1.0f;
    float m_topRadius = 1.0f;
    CQelString m_material;
    CReferenceList<CALElement> m_items;
    int32_t m_parentPosition = -1;
    qel_refptr<CValueDefinition> m_elementCount;
    qel_refptr<CValueDefinition> m_elementBranches;
    qel_refptr<CVectorDefinition> m_elementSize;
    qel_refptr<CVectorDefinition> m_elementTranslation;
    qel_refptr<CVectorDefinition> m_elementRotation;
    qel_refptr<CVectorDefinition> m_elementSubRotation;
    qel_refptr<CVectorDefinition> m_elementCSubRotation;
};

// One piece.
class CALSingleElement : public CALElement {
public:
    SCode GetTypeCode() override;
    CQelString getClassName() override { return CQelString(u"CALSingleElement"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void generate(TPlantRandom& random, MatrixStack* stack, CGenerateTarget* target,
                  const TPlantGenerateParams& params) const override;

    CVector3 getSize() const { return m_size; }
    void setSize(const CVector3& v) { m_size = v; }

private:
    CVector3 m_size{1.0f, 1.0f, 1.0f};
};

// The elements that lay out a counted row of pieces (extrusions and rings):
// the count, the size unit and the definitions both read. Never made itself.
class CALSegmentedElement : public CALElement {
public:
    CALSegmentedElement();

    // The segment or piece count; hides the child count of CALElement.
    int getItemsCount() const { return m_itemsCount; }
    void setItemsCount(int v) { m_itemsCount = v; }
    float getStdSize() const { return m_stdSize; }
    void setStdSize(float v) { m_stdSize = v; }
    ORB_PLANT_REFERENCE(CVectorDefinition, SubRotation, m_subRotation)
    ORB_PLANT_REFERENCE(CVectorDefinition, CSubRotation, m_cSubRotation)
    ORB_PLANT_REFERENCE(CVectorDefinition, Size, m_size)
    ORB_PLANT_REFERENCE(CVectorDefinition, Scale, m_scale)

protected:
    void freezeParts() override;

    // The piece's size: Size(t) without a component of exactly 0 (0.0001
    // instead), times the parameters' size; its scaled size that times
    // StdSize.
    void sizePiece(CALElementInfo* piece, TPlantRandom& random, float t, const TPlantGenerateParams& params) const;

    int32_t m_itemsCount = 10;
    float m_stdSize = 0.25f;
    qel_refptr<CVectorDefinition> m_subRotation;
    qel_refptr<CVectorDefinition> m_cSubRotation;
    qel_refptr<CVectorDefinition> m_size;
    qel_refptr<CVectorDefinition> m_scale;
};

// A chain of segments (a trunk, a branch).
class CALExtrusion : public CALSegmentedElement {
public:
    CALExtrusion();

    SCode GetTypeCode() override;
    CQelString getClassName() override { return CQelString(u"CALExtrusion"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void generate(TPlantRandom& random, MatrixStack* stack, CGenerateTarget* target,
                  const TPlantGenerateParams& params) const override;

    ORB_PLANT_REFERENCE(CVectorDefinition, Translation, m_translation)
    ORB_PLANT_REFERENCE(CVectorDefinition, Rotation, m_rotation)
    ORB_PLANT_REFERENCE(CValueDefinition, Branches, m_branches)
    ORB_PLANT_REFERENCE(CValueDefinition, BranchMove, m_branchMove)
    bool getPairs() const { return m_pairs; }
    void setPairs(bool v) { m_pairs = v; }
    bool getChangeSides() const { return m_changeSides; }
    void setChangeSides(bool v) { m_changeSides = v; }

protected:
    void freezeParts() override;

private:
    qel_refptr<CVectorDefinition> m_translation;
    qel_refptr<CVectorDefinition> m_rotation;
    qel_refptr<CValueDefinition> m_branches;
    qel_refptr<CValueDefinition> m_branchMove;
    bool m_pairs = false;
    bool m_changeSides = false;
};

// A ring of pieces around an axis.
class CALRingElement : public CALSegmentedElement {
public:
    CALRingElement();

    SCode GetTypeCode() override;
    CQelString getClassName() override { return CQelString(u"CALRingElement"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void generate(TPlantRandom& random, MatrixStack* stack, CGenerateTarget* target,
                  const TPlantGenerateParams& params) const override;

    ORB_PLANT_REFERENCE(CVectorDefinition, Radius, m_radius)
    CVector3 getStartAngle() const { return m_startAngle; }
    void setStartAngle(const CVector3& v) { m_startAngle = v; }
    CVector3 getStopAngle() const { return m_stopAngle; }
    void setStopAngle(const CVector3& v) { m_stopAngle = v; }

protected:
    void freezeParts() override;

private:
    qel_refptr<CVectorDefinition> m_radius;
    CVector3 m_startAngle{0.0f, 0.0f, 0.0f};
    CVector3 m_stopAngle{0.0f, 0.0f, 0.0f};
};

class CALPlant : public ReferenceADR, public CPopulationFrozen {
public:
    SCode GetTypeCode() override;
    CQelString getClassName() override { return CQelString(u"CALPlant"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    ORB_PLANT_REFERENCE(CALElement, Element, m_element)
    CVector3 getMovement() const { return m_movement; }
    void setMovement(const CVector3& v) { m_movement = v; }

    // Loads the plant file; its root element (null when the file cannot be
    // read, holds no element as its root, or tries to make an element its
    // own ancestor; each logged) replaces the element. The loader's result
    // code: 0, a document code, 1003 (OBJFILE_NO_ROOT_OBJECT) for no or
    // the wrong root object or a refused cycle.
    int loadFromFile(const CQelString& path);
    // The same for a content name, read through the mounted file systems
    // (the game folder, the package).
    int loadFromContentFile(const CQelString& name);
    // Writes the element as the root object of a plant file through the
    // object-file writer (temporary file and rename: a failed save keeps the
    // previous file) and returns its code; 1003 without writing when the
    // plant has no element.
    int saveToFile(const CQelString& path);

    // Generates the plant at position + Movement, turned by the Euler angles
    // (degrees), into the target.
    void generate(TPlantRandom& random, const CVector3& position, const CVector3& rotation,
                  CGenerateTarget* target) const;
    // The same from a frame (Movement is not applied).
    void generate(TPlantRandom& random, const CMatrix& frame, CGenerateTarget* target) const;

    // Freezes the plant and its whole element tree (PlantValues.h).
    void freezeAll();

private:
    int load(const CQelString& path, bool content);

    qel_refptr<CALElement> m_element;
    CVector3 m_movement{0.0f, 0.0f, 0.0f};
};
