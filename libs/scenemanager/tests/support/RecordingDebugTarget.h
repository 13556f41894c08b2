// A debug drawing target that journals what it is given: "colour r g b",
// "box x0 y0 z0 x1 y1 z1", "line x0 y0 z0 x1 y1 z1" (world units) and "end".
#pragma once

#include <string>
#include <vector>

#include "voxel/storage/VoxelJobs.h"

namespace scenetest {

class RecordingDebugTarget : public CVoxelDebugTarget {
public:
    void setColour(float r, float g, float b) override
    {
        calls.push_back("colour " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b));
    }
    void drawBox(const CBox& box) override
    {
        calls.push_back("box " + text(box.m_min.x) + " " + text(box.m_min.y) + " " + text(box.m_min.z) + " " +
                        text(box.m_max.x) + " " + text(box.m_max.y) + " " + text(box.m_max.z));
    }
    void drawLine(const CVector3& from, const CVector3& to) override
    {
        calls.push_back("line " + text(from.x) + " " + text(from.y) + " " + text(from.z) + " " + text(to.x) + " " +
                        text(to.y) + " " + text(to.z));
    }
    void endBatch() override { calls.push_back("end"); }

    std::vector<std::string> calls;

private:
    static std::string text(float v)
    {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.')
            s.pop_back();
        return s;
    }
};

} // namespace scenetest
