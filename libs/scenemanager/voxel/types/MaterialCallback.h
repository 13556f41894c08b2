// COstrelMaterialCallback: the per-material vertex colouring object a
// material may carry. The material record keeps a counted reference and
// caches the usesVertexColor answer; the painter asks the callback for the
// colour of every vertex of such a material. The colourings themselves
// (stone, sandstone, flat colours) derive from this base.
#pragma once

#include "core/QelOB.h"
#include "text/QelString.h"

class COstrelController;
struct COstrelPaintVertex;
struct TOstrelVertexContext;

class COstrelMaterialCallback : public ReferenceQelOB {
public:
    // The owner is not counted.
    explicit COstrelMaterialCallback(COstrelController* owner) : m_owner(owner) {}
    CQelString getClassName() override { return CQelString(u"COstrelMaterialCallback"); }

    COstrelController* getOwner() const { return m_owner; }
    // Whether the painter asks this callback for vertex colours; false here.
    virtual bool usesVertexColor() { return false; }
    // May replace the colour of a vertex the painter adds; the vertex's
    // position is absolute, in 1/1024 voxel. Nothing here.
    virtual void computeVertexColor(const TOstrelVertexContext* context, COstrelPaintVertex& vertex) {}

private:
    COstrelController* m_owner = nullptr;
};
