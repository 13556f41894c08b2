// Post elements: drawing commands that placed objects leave for the world
// generation (a tree, a rock, a box of cells). This is the part the building
// jobs use: an element's box and its drawing into a voxel buffer over the
// slice records of the buffer's columns.
#pragma once

#include "core/QelOB.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

class COstrelController;
class CArraySliceContainer;
struct TOstrelData;
template <class T>
class Array3DYContainer;

class CGeneratePostElement : public ReferenceQelOB {
public:
    CGeneratePostElement(COstrelController* controller, const CIVector3& position)
        : m_position(position), m_controller(controller)
    {
    }
    CQelString getClassName() override { return CQelString(u"CGeneratePostElement"); }

    // The voxel box apply may change (maximum exclusive).
    virtual CIntBox getBox() { return CIntBox(); }
    virtual void setPosition(const CIVector3& position) { m_position = position; }
    // Draws the element into the buffer, clipped to it; slices hold the
    // generator records of the buffer's columns.
    virtual void apply(Array3DYContainer<TOstrelData>* buffer, CArraySliceContainer* slices) {}
    virtual int getPriority() { return 0; }

    CIVector3 m_position;
    // Not owned.
    COstrelController* m_controller;
};
