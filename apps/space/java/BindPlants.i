// The world population's plants: the plant objects, the one-voxel plant and
// the trees the server builds (the simple tree, the palms, the beeches and
// oaks, the savanna tree, the roots, the fir and the cactus), each built on
// its first call and kept by the server. Like the other population objects
// they change only until the world population is frozen (BindWorld.i); a
// tree's plant models (BindPlantModels.i) are frozen with it.
%{
#include "voxel/generate/population/Trees.h"
%}

ORB_COUNTED(COstrelPlantEntity)
ORB_COUNTED(COstrelSimplePlantEntity)
ORB_COUNTED(COstrelTreeEntity)

class COstrelPlantEntity : public COstrelEntity {
public:
    COstrelPlantEntity();
};

// One voxel of the plant type on the ground.
ORB_POPULATION(COstrelSimplePlantEntity, setPlantType)
class COstrelSimplePlantEntity : public COstrelPlantEntity {
public:
    COstrelSimplePlantEntity();
    int32_t getPlantType() const;
    void setPlantType(int32_t type);
};

// A tree: its box, the trunk's height range (metres, at least 8 at a
// voxel), its radius, fir or plant model, and its leaf and wood types.
ORB_POPULATION(COstrelTreeEntity, setBoundingBox)
ORB_POPULATION(COstrelTreeEntity, setStartHeight)
ORB_POPULATION(COstrelTreeEntity, setEndHeight)
ORB_POPULATION(COstrelTreeEntity, setTreeRadius)
ORB_POPULATION(COstrelTreeEntity, setFir)
ORB_POPULATION(COstrelTreeEntity, setLeafType)
ORB_POPULATION(COstrelTreeEntity, setWoodType)
ORB_POPULATION(COstrelTreeEntity, setLeafShape)
// The plant models, one drawn per tree by the noise of its voxel (a fir
// draws none); a change needs the population's permission.
ORB_PLANT_LIST(COstrelTreeEntity, PlantsInstance)
class COstrelTreeEntity : public COstrelPlantEntity {
public:
    COstrelTreeEntity();
    int getPlantsInstanceCount() const;
    CALPlant* getPlantsInstance(int index) const;
    CALPlant* addPlantsInstance(CALPlant* element);
    bool insertPlantsInstance(int index, CALPlant* element);
    bool removePlantsInstance(CALPlant* element);
    bool deletePlantsInstance(int index);
    void clearPlantsInstance();
    int indexOfPlantsInstance(CALPlant* element) const;
    CBox getBoundingBox() const;
    void setBoundingBox(CBox box);
    float getStartHeight() const;
    void setStartHeight(float h);
    float getEndHeight() const;
    void setEndHeight(float h);
    float getTreeRadius() const;
    void setTreeRadius(float r);
    bool getFir() const;
    void setFir(bool fir);
    int getLeafType() const;
    void setLeafType(int type);
    int getWoodType() const;
    void setWoodType(int type);
    bool getLeafShape() const;
    void setLeafShape(bool on);
    float trunkHeightAt(const CIVector3& voxel) const;
};

