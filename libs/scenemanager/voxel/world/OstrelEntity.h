// COstrelEntity: one kind of object the world population places (a rock
// group, a tree, a plant, an animal), added to the controller by the server.
// Only the fields the controller and the distributions read are here; the
// placement conditions come with the world population.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

class COstrelEntity : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"COstrelEntity"); }

    CQelString getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }
    // The placement pattern, shared by the entities placed alike; may be null.
    ReferenceQelOB* getDistributionType() const { return m_distributionType.get(); }
    void setDistributionType(ReferenceQelOB* type) { m_distributionType = type; }
    int32_t getLevel() const { return m_level; }
    void setLevel(int32_t level) { m_level = level; }
    int32_t getObjectID() const { return m_objectId; }
    void setObjectID(int32_t id) { m_objectId = id; }
    // Objects placed so far.
    int32_t getPlacementCount() const { return m_placementCount; }
    void notePlacement() { ++m_placementCount; }

private:
    CQelString m_name;
    qel_refptr<ReferenceQelOB> m_distributionType;
    int32_t m_level = 1;
    int32_t m_objectId = 1;
    int32_t m_placementCount = 0;
};
