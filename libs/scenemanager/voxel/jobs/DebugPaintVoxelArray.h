// The debug view of the voxel world: COzeDebugPaintVoxelArray walks a box
// read-only and draws, on a CVoxelDebugTarget, the voxels that carry the
// rule-flag copies and the state of flowing water; CVoxelDebugCanvas is that
// target over a canvas's debug lines. COzeRootNode::debugPaint makes the
// visitor through the job factory, runs it at once and draws the locked
// boxes after it.
//
// Per voxel whose box meets the world box (touching is outside):
//   flag 0x0400: colour (rule level / 15, 0.8, b), b 1 on odd and 0 on even
//                whole seconds of the controller's clock; its box;
//   flag 0x0100: colour (0.2, 0.8, b), b changing every tenth of a second;
//                its box (so a voxel with both is drawn twice, this last);
//   flowing water (type 1) of the filtered body (-1: every body): its box
//                lowered to the water level in (level, 0, 0), from its
//                centre a red line along the output and a yellow one along
//                the input direction (0.125 voxel-world units per step),
//                then red again.
#pragma once

#include "math/Box.h"
#include "math/Vector.h"
#include "voxel/jobs/FlagJobs.h"
#include "voxel/storage/VoxelJobs.h"

class CQelCanvas;
class CVoxelWorldController;

class COzeDebugPaintVoxelArray : public COzeFlagTraverse {
public:
    // box: the voxels walked; worldBox: the box drawn, in world units;
    // waterBody: the water body drawn, -1 for all. The controller gives the
    // clock (none: 0 seconds).
    COzeDebugPaintVoxelArray(const CIntBox& box, const CBox& worldBox, CVoxelWorldController* controller,
                             CVoxelDebugTarget* target, int waterBody, float voxelSize);

    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void processNode(CSysIProperty* node, STraverseNodeInfo* info) override;
    int processVoxel(SVoxelProperty* entry, const CIVector3& position, const TOstrelData* cell,
                     STraverseLeafInfo* leafInfo) override;

    // The line offset of a water direction code (input and output alike for
    // 0-7: (1, 0, 0), (1, 0, 1), (0, 0, 1), ... from +x towards +z); code 8
    // points down for the output and up for the input; 9-15 give none.
    static CVector3 directionOffset(uint32_t code, bool input);

    CVoxelWorldController* m_controller = nullptr;
    int m_waterBody = -1;
    CVoxelDebugTarget* m_target = nullptr;
    CBox m_worldBox;

private:
    // The world box of a voxel box, and whether it meets the drawn box.
    CBox worldOf(const CIntBox& box) const;
    bool meets(const CBox& box) const;
    void select(const CIntBox& node, bool hasChildren, STraverseNodeInfo* info);

    float m_voxelSize = 0.25f;
};

// A debug target over a canvas's debug lines: the first colour or shape
// after a batch ends opens a batch of lines in the current colour.
class CVoxelDebugCanvas : public CVoxelDebugTarget {
public:
    explicit CVoxelDebugCanvas(CQelCanvas* canvas) : m_canvas(canvas) {}
    ~CVoxelDebugCanvas() override { endBatch(); }
    CVoxelDebugCanvas(const CVoxelDebugCanvas&) = delete;
    CVoxelDebugCanvas& operator=(const CVoxelDebugCanvas&) = delete;

    void setColour(float r, float g, float b) override;
    void drawBox(const CBox& box) override;
    void drawLine(const CVector3& from, const CVector3& to) override;
    void endBatch() override;

private:
    void open();

    CQelCanvas* m_canvas;
    CVector3 m_colour{1.0f, 1.0f, 1.0f};
    bool m_open = false;
};
