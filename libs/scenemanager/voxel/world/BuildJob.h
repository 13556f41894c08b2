// Building jobs: a generated structure (a post element, for example the tree
// a plant grows into) written into the live world a few voxel layers per
// frame after a check that it fits. Jobs reach the world only through a
// COzeBuildHelper, which the session implements over its entity manager
// (it knows where entities stand and which boxes are locked).
//
// COzeGenerateBuildJob covers the structure's box with slabs 4 voxels high,
// each cut into tiles of 4 x 4 voxels in x and z. One step handles one slab:
// in the checking phase (slabs bottom to top) every tile in which the
// structure has a voxel must be buildable and free where the structure puts
// a voxel at or above floorY; in the writing phase (bottom to top again)
// each such tile is written when it is buildable. The writing phase starts
// by checking that the voxel at the anchor (the plant) is still of the same
// type and clearing it. A voxel of generated type 36 leaves the world as it
// is. A successful job takes 2 x slabCount steps.
//
// A job is refused (its first step ends it, nothing written) when its box
// is empty or wider than kMaxBoxEdge voxels on an axis; and every slab is
// started only while every big segment the box meets is loaded.
#pragma once

#include <cstdint>
#include <memory>

#include "containers/Array2D.h"
#include "containers/OstrelData.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

class COstrelController;
class CGeneratePostElement;
struct TGeneratorSliceOutput;
template <class T>
class Array3DYContainer;

// The world as a building job sees it. Boxes are voxel boxes, maximum
// exclusive; containers are placed in the world by their origin.
class COzeBuildHelper : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"COzeBuildHelper"); }

    virtual COstrelController* getController() = 0;
    // False when the box is locked or not free of entities (the box in world
    // units, grown by 0.01 on every side).
    virtual bool canBuild(const CIntBox& box) = 0;
    // Writes one voxel through writeVoxelArray.
    virtual void setData(const CIVector3& position, const TOstrelData& data);
    // Writes the box of the container into the world.
    virtual void writeVoxelArray(Array3DYContainer<TOstrelData>* container, const CIntBox& box) = 0;
    // canBuild, and when true writeVoxelArray.
    virtual bool writeIfBuildable(Array3DYContainer<TOstrelData>* container, const CIntBox& box);
    // Reads one voxel through readVoxelArray.
    virtual TOstrelData getData(const CIVector3& position);
    // Fills the box of the container from the world.
    virtual void readVoxelArray(Array3DYContainer<TOstrelData>* container, const CIntBox& box) = 0;
};

class COzeBuildJob : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"COzeBuildJob"); }
    // True: call again; false: the job is finished.
    virtual bool step(COzeBuildHelper* helper) = 0;
};

class COzeGenerateBuildJob : public COzeBuildJob {
public:
    static constexpr int32_t kTileSize = 4;
    // The block type of generated voxels that leave the world unchanged.
    static constexpr uint32_t kKeepType = 36;
    static constexpr int32_t kMaxBoxEdge = 256;

    // Takes a reference to the source and asks it for its box.
    COzeGenerateBuildJob(CGeneratePostElement* source, const CIVector3& anchor, const TOstrelData& anchorData,
                         int32_t floorY);
    ~COzeGenerateBuildJob() override;
    CQelString getClassName() override { return CQelString(u"COzeGenerateBuildJob"); }

    bool step(COzeBuildHelper* helper) override;
    // Every voxel of the current slab inside tile t has type 36 (true
    // without a slab).
    bool isTileEmpty(int32_t tile) const;
    // The voxel box of tile t of the current slab.
    CIntBox getTileBox(int32_t tile) const;

    const CIntBox& getBox() const { return m_box; }
    const CIntBox& getPassBox() const { return m_passBox; }
    bool isChecking() const { return m_checking; }
    bool isRefused() const { return m_refused; }
    int32_t getSlabIndex() const { return m_slabIndex; }
    int32_t getSlabCount() const { return m_slabCount; }
    int32_t getTilesX() const { return m_tilesX; }
    int32_t getTilesZ() const { return m_tilesZ; }
    int32_t getTilesPerSlab() const { return m_tilesPerSlab; }
    int32_t getFloorY() const { return m_floorY; }
    const CIVector3& getAnchor() const { return m_anchor; }

private:
    // Every big segment the box meets is loaded.
    bool boxLoaded(COstrelController* controller) const;
    void prepareSlab(COstrelController* controller);
    // The check of one tile: buildable, and no generated voxel at or above
    // floorY where the world is not empty.
    bool tileFits(COzeBuildHelper* helper, const CIntBox& tile);

    qel_refptr<CGeneratePostElement> m_source;
    CIntBox m_box;
    CIntBox m_passBox;
    qel_refptr<Array3DYContainer<TOstrelData>> m_slab;
    int32_t m_slabY0 = -1;
    int32_t m_slabY1 = -1;
    int32_t m_slabIndex = 0;
    int32_t m_tileIndex = 0;
    int32_t m_tilesPerSlab = 0;
    int32_t m_tilesX = 0;
    int32_t m_slabCount = 0;
    int32_t m_tilesZ = 0;
    bool m_checking = true;
    int32_t m_floorY;
    CIVector3 m_anchor;
    TOstrelData m_anchorData;
    bool m_refused = false;
    // The generator slice records of the box's columns with the sun position
    // of each, made for the first slab and kept for the others.
    std::unique_ptr<Array2D<TGeneratorSliceOutput>> m_slices;
};
