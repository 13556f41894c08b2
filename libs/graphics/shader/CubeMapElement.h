// The cube-map element registry: objects that carry an environment cube map
// (reflecting surfaces, light probes) register a position, and drawing code
// asks for the object nearest to a point. One process-wide ordered list,
// used on the GL thread only; it is emptied at exit or by
// clearCubeMapElements, which drops every element's reference.
#pragma once

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"

class VolumeObject {
public:
    virtual ~VolumeObject() = default;
    // 1024 in the base.
    virtual float getRadius() const { return 1024.0f; }
    // The Euclidean distance between the two points.
    virtual float getDistance(const CVector3& position, const CVector3& point) const;
};

class CubeMapElement : public VolumeObject {
public:
    explicit CubeMapElement(ReferenceQelOB* object) : m_object(object) {}
    ReferenceQelOB* getObject() const { return m_object.get(); }

private:
    qel_refptr<ReferenceQelOB> m_object;
};

// Appends an element holding a reference to the object at the position and
// answers it (the registry owns it).
CubeMapElement* createCubeMapElement(const CVector3& position, ReferenceQelOB* object);
// The object of the element nearest to the point among those closer than
// 1e10; of several at the same distance the one added first. Null when none
// qualifies.
ReferenceQelOB* findNearestCubeMapObject(const CVector3& point);
void clearCubeMapElements();
// The number of registered elements.
int cubeMapElementCount();
