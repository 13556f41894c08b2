// Doubles for building jobs: a build helper over a world controller's voxel
// storage (the storage's lock, entity boxes the test places, reads and
// writes at once), which records what it was asked; a post element that
// draws a fixed set of cells; a structure that makes such an element where
// it is asked; and a build-job queue that keeps what it is given.
//
//   qel_refptr<scenetest::StorageBuildHelper> helper(new scenetest::StorageBuildHelper(controller.get()));
//   helper->entities.push_back(CBox(...));   // an entity standing there
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "containers/Array2D.h"
#include "containers/Array3DYContainer.h"
#include "containers/ImagePyramid.h"
#include "math/Box.h"
#include "voxel/generate/GeneratorRecords.h"
#include "voxel/generate/PostElements.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/update/SlowFastUpdate.h"
#include "voxel/world/BuildJob.h"
#include "voxel/world/OstrelController.h"

namespace scenetest {

class StorageBuildHelper : public COzeBuildHelper {
public:
    explicit StorageBuildHelper(COstrelController* controller) : m_controller(controller) {}

    COstrelController* getController() override { return m_controller; }
    bool canBuild(const CIntBox& box) override
    {
        asked.push_back(box);
        CVoxelStorage* storage = m_controller->getStorage();
        if (storage->isLocked(box))
            return false;
        CBox world = storage->voxelBoxToWorldBox(box);
        world.m_min = world.m_min - CVector3(0.01f, 0.01f, 0.01f);
        world.m_max = world.m_max + CVector3(0.01f, 0.01f, 0.01f);
        for (const CBox& e : entities)
            if (world.intersect(e))
                return false;
        return true;
    }
    void writeVoxelArray(Array3DYContainer<TOstrelData>* container, const CIntBox& box) override
    {
        written.push_back(box);
        m_controller->getStorage()->setVoxelArray(box, box.m_min.sub(container->m_origin), container, false, false,
                                                  true, CIntBox(), 0, false, nullptr);
    }
    void readVoxelArray(Array3DYContainer<TOstrelData>* container, const CIntBox& box) override
    {
        m_controller->getStorage()->getVoxelArray(box, box.m_min.sub(container->m_origin), container, true,
                                                  nullptr);
    }

    // Entity boxes in world units.
    std::vector<CBox> entities;
    // The boxes canBuild was asked for and the boxes written, in order.
    std::vector<CIntBox> asked;
    std::vector<CIntBox> written;

private:
    COstrelController* m_controller;
};

// A structure of the given box whose cells come from a function of the world
// voxel (type 36 leaves the world as it is).
class ScriptedPostElement : public CGeneratePostElement {
public:
    ScriptedPostElement(const CIntBox& box, std::function<TOstrelData(const CIVector3&)> cell)
        : CGeneratePostElement(SGeneratorWorld(), box.m_min), m_box(box), m_cell(std::move(cell))
    {
    }
    CIntBox getBox() const override { return m_box; }
    void apply(Array3DYContainer<TOstrelData>* buffer, CArraySliceContainer* slices) override
    {
        ++applied;
        sliceWidth = slices->m_slice->width();
        sliceDepth = slices->m_slice->height();
        sliceOrigin = CIVector2(slices->m_originX, slices->m_originZ);
        firstSlice = slices->m_slice->get(0, 0);
        lastSlice = slices->m_slice->get(sliceWidth - 1, sliceDepth - 1);
        const CIntBox b = buffer->getBox();
        for (int z = std::max(b.m_min.z, m_box.m_min.z); z < std::min(b.m_max.z, m_box.m_max.z); ++z)
            for (int x = std::max(b.m_min.x, m_box.m_min.x); x < std::min(b.m_max.x, m_box.m_max.x); ++x)
                for (int y = std::max(b.m_min.y, m_box.m_min.y); y < std::min(b.m_max.y, m_box.m_max.y); ++y)
                    buffer->setData(CIVector3(x, y, z), m_cell(CIVector3(x, y, z)));
    }

    // What the last apply was given: the slice grid's size and origin, its
    // first and its last record.
    int applied = 0;
    int sliceWidth = 0, sliceDepth = 0;
    CIVector2 sliceOrigin;
    TGeneratorSliceOutput firstSlice{};
    TGeneratorSliceOutput lastSlice{};

private:
    CIntBox m_box;
    std::function<TOstrelData(const CIVector3&)> m_cell;
};

// Makes a one-cell ScriptedPostElement of the cell at every voxel it is
// asked for, and remembers the voxels.
class ScriptedStructure : public CPostElementGenerator {
public:
    explicit ScriptedStructure(const TOstrelData& cell) : m_cell(cell) {}
    qel_refptr<CGeneratePostElement> createElement(const SGeneratorWorld&, const CIVector3& voxel) override
    {
        asked.push_back(voxel);
        const TOstrelData cell = m_cell;
        return qel_refptr<CGeneratePostElement>(
            new ScriptedPostElement(CIntBox(voxel, voxel.add(CIVector3(1, 1, 1))), [cell](const CIVector3&) { return cell; }));
    }
    std::vector<CIVector3> asked;

private:
    TOstrelData m_cell;
};

} // namespace scenetest
