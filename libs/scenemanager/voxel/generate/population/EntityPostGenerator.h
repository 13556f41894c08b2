// The post-element generator of a placed object: what a growing plant
// becomes in place (its last growth phase a tree) as one post element at a
// voxel, applied to the world by a building job.
#pragma once

#include "voxel/generate/PostElements.h"
#include "voxel/generate/population/PlacedObjects.h"

class CEntityPostGenerator : public CPostElementGenerator {
public:
    // Holds a reference to the object (may be null).
    CEntityPostGenerator(COstrelEntity* object, int variant);
    CQelString getClassName() override { return CQelString(u"CEntityPostGenerator"); }

    // The first element the object's generate appends at the voxel (the
    // others are dropped); null without an object or when it appends none.
    qel_refptr<CGeneratePostElement> createElement(const SGeneratorWorld& world, const CIVector3& voxel) override;

    COstrelEntity* getObject() const { return m_object.get(); }
    int getVariant() const { return m_variant; }

private:
    qel_refptr<COstrelEntity> m_object;
    int m_variant;
};
