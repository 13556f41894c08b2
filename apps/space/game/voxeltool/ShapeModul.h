// The module that gives a voxel tool the shape it places or digs: a shape
// item class keeps its generator here, and the game entity class files it
// into its shape slot. It describes no properties.
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "modul/EntityModulContainer.h"
#include "voxeltool/ShapeGenerators.h"

namespace QelGame {

class ShapeModul : public EntityModulContainer {
public:
    explicit ShapeModul(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"ShapeModul"); }

    // The generator (held by reference; null: none).
    CShapeGenerator* getShapeGenerator() const { return m_generator.get(); }
    void setShapeGenerator(CShapeGenerator* generator) { m_generator = generator; }
    // A value of the shape that nothing else reads.
    int getShapeValue() const { return m_shapeValue; }
    void setShapeValue(int value) { m_shapeValue = value; }

private:
    qel_refptr<CShapeGenerator> m_generator;
    int32_t m_shapeValue = 0;
};

} // namespace QelGame
