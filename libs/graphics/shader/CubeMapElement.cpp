/*
 * Keeps positioned, reference-holding elements in one list and finds the nearest by a linear scan,
 * so each query costs time in proportion to the number registered.
 */
#include "shader/CubeMapElement.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct Entry {
    CVector3 position;
    std::unique_ptr<CubeMapElement> element;
};

std::vector<Entry>& registry()
{
    static std::vector<Entry> entries;
    return entries;
}

} // namespace

float VolumeObject::getDistance(const CVector3& position, const CVector3& point) const
{
    // Doubles keep the squares in range: a difference of 1e20 squares to 1e40, beyond a float,
    // while the root fits again.
    const double dx = double(position.x) - point.x, dy = double(position.y) - point.y,
                 dz = double(position.z) - point.z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

CubeMapElement* createCubeMapElement(const CVector3& position, ReferenceQelOB* object)
{
    auto element = std::make_unique<CubeMapElement>(object);
    // Taken before the move empties the unique_ptr. The element lives on the heap, so this pointer
    // survives growth of the list, until clearCubeMapElements.
    CubeMapElement* raw = element.get();
    registry().push_back(Entry{position, std::move(element)});
    return raw;
}

ReferenceQelOB* findNearestCubeMapObject(const CVector3& point)
{
    const CubeMapElement* best = nullptr;
    float bestDistance = 1e10f;
    for (const Entry& entry : registry()) {
        const float d = entry.element->getDistance(entry.position, point);
        if (d < bestDistance) { // a NaN distance never qualifies
            bestDistance = d;
            best = entry.element.get();
        }
    }
    return best ? best->getObject() : nullptr;
}

void clearCubeMapElements() { registry().clear(); }

int cubeMapElementCount() { return static_cast<int>(registry().size()); }
