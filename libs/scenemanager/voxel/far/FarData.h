// The far view of one big segment: a 256 x 256 grid of top heights and
// normals (one sample per 4 x 4 voxel columns), the map image and the mesh
// texture (256 x 256 JPEG files), and the far mesh built from them.
//
// Files of a big segment (base = world folder + "fardataNxM", see
// makeBaseName): base + ".info" (one zlib stream: magic 0x2312001, version
// 21, body version 1, then heights, reserved grid and normals, each with its
// width and height), base + "_map.jpg" and base + "_mesh.jpg". Every file is
// saved with rotation (".infonew" → ".info", the old file kept as ".infoold1"
// and ".infoold2"); a failed save leaves the previous files.
//
// Threads: a far data belongs to the main thread. The image jobs and the far
// mesh job copy what they read (the column cells, the heights and normals)
// when they are made and hand their results back in finishJob, so a worker
// never touches a far data or a column record; the lock only records which
// job works on the far data.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "containers/Array.h"
#include "containers/Array2D.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "system/JobQueue.h"
#include "system/Lock.h"
#include "text/QelString.h"

class CBitmapReference;
class COzeRootNode;
class COzeBigSegment;
class COzeCreateMapJob;
class COzeCreateMeshTextureJob;
class COzeCreateMeshJob;
class COzeRoot2DInterface;
class CStream;

// A stored height in voxels: v x 65537 / 2^20 (0x10001 x 2^-20), computed
// exactly and kept as the nearest float not above it, so that 65535 stays
// just below 4096 (a float product rounds 2^32 - 1 up to 4096).
inline float farHeightToVoxels(unsigned short v)
{
    const double exact = double(v) * (65537.0 / 1048576.0);
    const float f = float(exact);
    return double(f) > exact ? std::bit_cast<float>(std::bit_cast<uint32_t>(f) - 1u) : f;
}

namespace scenemanager {
class BaseMesh;
class SceneInstance;
class SystemPort;
} // namespace scenemanager

class COzeFarData : public ReferenceQelOB {
public:
    static constexpr int kSamples = 256;
    static constexpr int32_t kInfoMagic = 0x2312001;
    static constexpr int32_t kInfoVersion = 21;
    static constexpr uint8_t kBodyVersion = 1;
    // Job states.
    enum : int { JobIdle = 0, JobMesh = 1, JobMap = 2, JobMeshTexture = 3 };
    // Results of loadFiles and readInfo besides kVoxelStreamOk and the
    // stream results of VoxelWorldSeams.h.
    enum : int { LoadNoInfo = 1 };

    COzeFarData(const CIntBox& box, const CIVector2& index, COzeRootNode* root);
    // Removes the mesh instance and unloads.
    ~COzeFarData() override;

    // World folder, "fardata", "n" or "p" and |sx|, "x", "n" or "p" and |sz|:
    // (-2, 3) gives ...fardatan2xp3.
    static CQelString makeBaseName(const CQelString& worldPath, const CIVector2& index);
    const CQelString& getBaseName() const { return m_baseName; }
    // "COzeFarData(3, -2)".
    static CQelString makeLockName(const CIVector2& index);
    // "farmesh(3, -2)".
    static CQelString makeMeshName(const CIVector2& index);

    // Gives the three arrays 256 x 256 unless they have it (contents kept).
    void allocateArrays();
    // Shrinks the three arrays back to 1 x 1.
    void clearArrays();
    // clearArrays, removes the mesh instance, releases the images and the far
    // mesh and clears their present flags; loaded becomes false.
    void unload();
    bool isFullSize() const { return m_heights.width() > 1; }
    bool isBusy() const { return m_lock.isOwned(); }

    // --- files
    // The present images, then the info file, each with rotation. 0 when
    // everything was written; otherwise the first failure (1004), reported
    // on the log; whatever failed keeps its previous file.
    int saveFiles(const CQelString& base);
    // Nothing happens without base + ".info" (LoadNoInfo). A wrong magic or a
    // body that ends early leaves the far data as it was and writes one log
    // line (the stream result is returned). Otherwise the arrays take the
    // file's samples, and each image is loaded through the OpenGL resource
    // controller when its file exists (present) or released (not present).
    int loadFiles(const CQelString& base);
    int save() { return saveFiles(m_baseName); }
    int load() { return loadFiles(m_baseName); }

    // The inflated info content. writeInfo always writes 256 x 256 arrays
    // (zeros while unloaded). readInfo reads into fresh 256 x 256 arrays,
    // whatever widths are stored, and takes them over only when the magic
    // is right and the whole body arrived.
    int writeInfo(CStream* stream) const;
    int readInfo(CStream* stream);

    // --- jobs (main thread; each answers a new job with count 0, or null)
    // A new 256 x 256 bitmap (depth 1, format 1, wrap 3) becomes the map image
    // (present unchanged); the job copies the column cells of the big segment
    // now. Lock "COzeCreateMapJob", job state 2. Null while another job holds
    // the lock.
    COzeCreateMapJob* createMapJob();
    // The same for the mesh texture ("COzeCreateMeshTextureJob", state 3),
    // after allocateArrays.
    COzeCreateMeshTextureJob* createMeshTextureJob();
    // Create, execute at once (executeJob(0, 0), finishJob) and release.
    bool runMapJob();
    bool runMeshTextureJob();
    // Neighbours (x + 1, z), (x, z + 1), (x + 1, z + 1) from the root's ready
    // lookup; with an interface each stays only if the interface accepts it,
    // without one all three are dropped. Null while busy, or without a mesh
    // texture (the far mesh needs it for its material).
    COzeCreateMeshJob* createMeshJob(COzeRoot2DInterface* area);
    // Removes the mesh instance from its owner, if any.
    void removeMeshInstance();
    // Bytes of the sample arrays of every far data (the far meshes and
    // images count with the GL buffers and textures).
    static int64_t liveArrayBytes();

    CQelString m_name;
    CIntBox m_box;
    CIVector2 m_index;
    COzeRootNode* m_root = nullptr;
    // Set when the information is loaded (createAllBigSegments sets it).
    bool m_infoLoaded = false;
    CSingleThreadLock<COzeFarData, CBaseJob> m_lock;
    int m_jobState = JobIdle;
    qel_refptr<CBitmapReference> m_mapImage;
    bool m_mapPresent = false;
    bool m_mapCurrent = true;
    qel_refptr<CBitmapReference> m_meshTexture;
    bool m_meshTexturePresent = false;
    bool m_meshTextureCurrent = true;
    qel_refptr<scenemanager::BaseMesh> m_farMesh;
    bool m_farMeshPresent = false;
    bool m_farMeshCurrent = true;
    // The map image, mesh texture and far mesh no longer show the voxels.
    void markOutdated()
    {
        m_mapCurrent = false;
        m_meshTextureCurrent = false;
        m_farMeshCurrent = false;
    }
    Array2D<unsigned short> m_heights;
    Array2D<unsigned short> m_reserved;
    // Width x height x 3 bytes (x, y, z per sample).
    Array<unsigned char> m_normals;
    int m_normalsWidth = 1;
    int m_normalsHeight = 1;
    // The far mesh's instance and the scene manager that holds it.
    scenemanager::SceneInstance* m_meshInstance = nullptr;
    scenemanager::SystemPort* m_meshOwner = nullptr;
    CQelString m_baseName;

private:
    int64_t m_countedBytes = 0;
    void countMemory();
};

// Done flags over a width x height area of columns: level k has (width >> k)
// x (height >> k) byte cells, floor(log2(width)) levels (7 for 128). Bits:
// 1 top found, 4 water found; a cell with both is done.
class COzeFarDataScanner : public ReferenceQelOB {
public:
    enum : uint8_t { TopFound = 1, WaterFound = 4, Done = 5 };
    COzeFarDataScanner(const CIVector2& origin, const CIVector2& size);
    int getLevelCount() const { return int(m_levels.size()); }
    Array2D<unsigned char>& level(int k) { return m_levels[size_t(k)]; }
    // Column (x, z) relative to the origin: level 0 takes the flags, each
    // level above the AND of its four children until a level already holds
    // that value. Returns the last value computed.
    uint8_t mark(int x, int z, uint8_t flags);
    uint8_t get(int level, int x, int z) const { return m_levels[size_t(level)].get(x, z); }
    bool isDone(int level, int x, int z) const { return (get(level, x, z) & Done) == Done; }

    CIVector2 m_origin;
    CIVector2 m_size;

private:
    std::vector<Array2D<unsigned char>> m_levels;
};

// Loads a far data; its destruction sets the loaded flag. Main thread: the
// far data and the resource controller belong to it.
class COzeLoadFarDataJob : public CBaseJob {
public:
    explicit COzeLoadFarDataJob(COzeFarData* far) : m_far(far) {}
    ~COzeLoadFarDataJob() override;
    void executeJob(int, int) override;
    int m_result = 0;

private:
    qel_refptr<COzeFarData> m_far;
};

class COzeSaveFarDataJob : public CBaseJob {
public:
    explicit COzeSaveFarDataJob(COzeFarData* far) : m_far(far) {}
    void executeJob(int, int) override;
    int m_result = 0;

private:
    qel_refptr<COzeFarData> m_far;
};
