// Plant model test doubles: a generate target that records what every
// emission hands it, definitions with their factors set, and a voxel box to
// paint into.
//
//   auto target = qel_refptr<scenetest::RecordingGenerateTarget>(new scenetest::RecordingGenerateTarget);
//   plant->generate(random, position, rotation, target.get());
//   EXPECT_EQ(target->emissions[0].pieces.size(), 10u);
#pragma once

#include <string>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "text/TextConvert.h"
#include "voxel/generate/plants/PlantGeometry.h"
#include "voxel/generate/plants/PlantModel.h"
#include "voxel/generate/plants/PlantValues.h"

namespace scenetest {

class RecordingGenerateTarget : public CGenerateTarget {
public:
    struct Piece {
        CMatrix matrix;
        CVector3 scaledSize;
        CVector3 size;
        CVector3 position() const { return matrix.getPosition(); }
    };
    struct Emission {
        std::string shape;
        std::vector<Piece> pieces;
        int resX = 0;
        float bottomRadius = 0.0f;
    };

    void emit(const CReferenceList<CALElementInfo>& pieces, const CVector3&, const CVector3&, const CVector3&,
              CBrushInfo* brush, const CQelString&) override
    {
        Emission e;
        e.shape = brush && brush->shapeName ? toUtf8(*brush->shapeName) : std::string();
        e.resX = brush ? brush->resX : 0;
        e.bottomRadius = brush ? brush->bottomRadius : 0.0f;
        for (CALElementInfo* info : pieces)
            e.pieces.push_back(Piece{info->matrix, info->scaledSize, info->size});
        emissions.push_back(e);
    }

    // The emissions of the element with the shape name, in order.
    std::vector<Emission> of(const std::string& shape) const
    {
        std::vector<Emission> out;
        for (const Emission& e : emissions)
            if (e.shape == shape)
                out.push_back(e);
        return out;
    }
    size_t pieceCount(const std::string& shape) const
    {
        size_t n = 0;
        for (const Emission& e : of(shape))
            n += e.pieces.size();
        return n;
    }

    std::vector<Emission> emissions;
};

// A ramp from start to ende with both factors 1 (so it gives the ramp).
inline CValueDefinition* ramp(float start, float ende, int operation = 0)
{
    auto* d = new CValueDefinition();
    d->setStart(start);
    d->setEnde(ende);
    d->setStartScal(1.0f);
    d->setEndeScal(1.0f);
    d->setOperation(operation);
    return d;
}
inline CValueDefinition* constant(float value) { return ramp(value, value); }
inline CVectorDefinition* constant(const CVector3& v)
{
    auto* d = new CVectorDefinition();
    d->setX(constant(v.x));
    d->setY(constant(v.y));
    d->setZ(constant(v.z));
    return d;
}

// An extrusion whose definitions give what generation reads: the count, one
// unit up per segment, size 1, scale 1, every child factor 1 and no turns;
// Branches 1 (every segment branches).
inline CALExtrusion* straightExtrusion(int count, const char16_t* shape)
{
    auto* e = new CALExtrusion();
    e->setItemsCount(count);
    e->setShapeName(CQelString(shape));
    e->setTranslation(constant(CVector3(0.0f, 1.0f, 0.0f)));
    e->setSize(constant(CVector3(1.0f, 1.0f, 1.0f)));
    e->setScale(constant(CVector3(1.0f, 1.0f, 1.0f)));
    e->setBranches(constant(1.0f));
    e->setElementCount(constant(1.0f));
    e->setElementBranches(constant(1.0f));
    for (auto set : {&CALElement::setElementSize, &CALElement::setElementTranslation, &CALElement::setElementRotation,
                     &CALElement::setElementSubRotation, &CALElement::setElementCSubRotation})
        (e->*set)(constant(CVector3(1.0f, 1.0f, 1.0f)));
    return e;
}

// A box of zero cells with its minimum at origin.
inline qel_refptr<Array3DYContainer<TOstrelData>> voxelBox(const CIVector3& origin, const CIVector3& size)
{
    qel_refptr<Array3DYContainer<TOstrelData>> box(new Array3DYContainer<TOstrelData>());
    box->m_origin = origin;
    box->m_array.setSize(size);
    return box;
}

// The cells of the box whose type is not 0.
inline int solidCells(const Array3DYContainer<TOstrelData>& box)
{
    int n = 0;
    const TOstrelData* cells = box.m_array.getData();
    for (size_t i = 0; i < box.m_array.getCellCount(); ++i)
        n += cells[i].getType() != 0;
    return n;
}

} // namespace scenetest
