// A placed object for placing-job tests: records every place call (the
// position offered, the candidate's placement info) and then places like the
// base object (one record at the point). Calls may come from several worker
// threads; the record is guarded. With throwOnPlace set, place throws.
#pragma once

#include <mutex>
#include <stdexcept>
#include <vector>

#include "voxel/generate/population/PlacedObjects.h"

namespace scenetest {

class RecordingPlacedObject : public COstrelEntity {
public:
    struct Call {
        CVector3 position;
        SPlacementInfo info;
    };

    explicit RecordingPlacedObject(int id = 1) { setObjectID(id); }

    void place(const CVector3* position, const SPlacementInfo* info, COzeCreatorInterface* creator) override
    {
        if (throwOnPlace)
            throw std::runtime_error("placing refused by the test");
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_calls.push_back({*position, *info});
        }
        COstrelEntity::place(position, info, creator);
    }

    std::vector<Call> calls() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }
    void clearCalls()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.clear();
    }

    bool throwOnPlace = false;

private:
    mutable std::mutex m_lock;
    std::vector<Call> m_calls;
};

} // namespace scenetest
