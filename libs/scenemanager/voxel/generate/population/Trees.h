// Trees of the world population: the tree entity (a placed object drawing a
// fir or one of its plant models) and the tree post element that draws one
// tree into a generation buffer, clipped to it.
#pragma once

#include "math/Matrix.h"
#include "voxel/generate/PostElements.h"
#include "voxel/generate/plants/PlantModel.h"
#include "voxel/generate/population/PlacedObjects.h"

class COstrelTreeEntity : public COstrelPlantEntity {
public:
    CQelString getClassName() override { return CQelString(u"COstrelTreeEntity"); }
    // One tree element; its model is chosen and its trunk height drawn from
    // noise of the instance's voxel. Variant 1 marks a small tree.
    void generate(SObjectGenerateInfo* context, COzeCreatorInterface* creator) override;

    ORB_DESCRIPTION_LIST_REFUSING(CALPlant, PlantsInstance, m_plants, refusesPlant)
    CBox getBoundingBox() const { return m_boundingBox; }
    void setBoundingBox(CBox box);
    float getStartHeight() const { return m_startHeight; }
    void setStartHeight(float h);
    float getEndHeight() const { return m_endHeight; }
    void setEndHeight(float h);
    float getTreeRadius() const { return m_treeRadius; }
    void setTreeRadius(float r);
    bool getFir() const { return m_fir; }
    void setFir(bool fir);
    int getLeafType() const { return m_leafType; }
    void setLeafType(int type);
    int getWoodType() const { return m_woodType; }
    void setWoodType(int type);
    bool getLeafShape() const { return m_leafShape; }
    void setLeafShape(bool on);

    // The trunk height in metres at a voxel: at least 8.
    float trunkHeightAt(const CIVector3& voxel) const;

    // Also freezes the plant models: the generation workers draw them.
    void freezeAll() override;

private:
    bool refusesPlant(CALPlant* plant) const
    {
        return !plant || refuseChange("COstrelTreeEntity", "addPlantsInstance");
    }

    CReferenceList<CALPlant> m_plants;
    CBox m_boundingBox{CVector3(-2.0f, 0.0f, -2.0f), CVector3(4.0f, 8.0f, 4.0f)};
    float m_startHeight = 4.0f;
    float m_endHeight = 8.0f;
    float m_treeRadius = 6.0f;
    bool m_fir = false;
    int m_leafType = 43;
    int m_woodType = 6;
    bool m_leafShape = true;
};

class CGenerateTreeElement : public CGeneratePostElement {
public:
    // model: true draws plant model modelIndex of the tree, false a fir.
    // The element keeps a reference to the tree.
    CGenerateTreeElement(const SGeneratorWorld& world, const SObjectGenerateInfo& info, int modelIndex,
                         COstrelTreeEntity* tree, float height, float radius, bool model);

    CIntBox getBox() const override;
    void apply(CVoxelBuffer* buffer, CArraySliceContainer* slices) override;

    bool getSmall() const { return m_small; }
    void setSmall(bool small) { m_small = small; }
    float getHeight() const { return m_height; }
    bool getModel() const { return m_model; }
    int getModelIndex() const { return m_modelIndex; }

    // A wood tube of the radius from the matrix origin along its y axis for
    // length metres; at depth 1 then one leaf cell 0.5 m along it whose
    // target points to the tube's end; at any other depth three branches
    // from the end (turned by 0, 120 and 240 degrees about the axis, tilted
    // by 60 degrees, 0.9 of the length) at depth 1. Not used by generation.
    virtual void drawBranches(CVoxelBuffer* buffer, const CMatrix& matrix, float length, float radius, int depth);

    // The leaf variant of a fir leaf at the element: 16 without the
    // column's climate, 26 in a cold column (below 0.25), else 16..25.
    int firLeafVariant(CArraySliceContainer* slices) const;

protected:
    // The climate (0..1) of the voxel column (x, z) in the generator outputs
    // (slice element (x - origin x, z - origin z)); false without slices or
    // when the column is not among them.
    virtual bool columnClimate(CArraySliceContainer* slices, int x, int z, float* climate) const;

private:
    void applyFir(CVoxelBuffer* buffer, CArraySliceContainer* slices);
    void applyModel(CVoxelBuffer* buffer);

    float m_height;
    float m_radius;
    float m_crownStart = 0.2f;
    bool m_model;
    CVector3 m_metres;
    // Not counted: elements are made and dropped on generation workers,
    // where a counted reference would change the tree's count beside the
    // main thread. The tree outlives the element: the population is frozen
    // while generation runs, and the job that owns the element holds it.
    COstrelTreeEntity* m_tree;
    int m_modelIndex;
    bool m_small = false;
};
