// The world-info document of a voxel world on disk: the world's file (".ozemap"
// in the user's map folder) with its settings and the names of its mods, and
// the terrain folder beside it (the document path followed by "_ozeterrain/")
// that holds the segment files, the far-view images and the player file.
//
// The document is an XML node document (CXMLDocument) whose root carries the
// settings as properties and one child "mod" (string property "name") per
// mod. It is saved as every document is: into memory, then through
// writeFileReplacing. Values read from it are checked before anything is
// made from them; a document that cannot be read or holds values this
// program cannot run is refused, never opened with defaults and never
// written over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/QelOB.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

// The settings a world document stores, with the defaults of a new world
// controller.
struct SWorldSettings {
    int32_t halfWidth = 16;  // columns each side of x = 0
    int32_t halfHeight = 16; // columns each side of z = 0
    int32_t seed = 0;
    int32_t meter = 4;         // voxels per metre
    int32_t worldHeight = 256; // metres
    int32_t waterPosition = 96; // metres
    CQelString mapFile;        // height-map image inside the terrain folder
    float landscapeStart = 96.0f;
    float landscapeHeight = 128.0f;
    float gridSize = 1.0f;
    CQelString worldName;
    int32_t generatorVersion = 3;
    CVector3 playerStart{8.0f, 180.0f, 8.0f};
    std::vector<CQelString> mods; // mod names in document order

    // 1 / meter (0 for a meter that is not positive).
    float voxelSize() const;
    // The world box: x and z +-half size x 128 x voxelSize, y from 0 to
    // voxelSize x meter x worldHeight + 256.
    CBox worldBox() const;
};

// Results of the document operations.
enum : int {
    kWorldInfoOk = 0,
    // No document was there: one was written from the settings; the world
    // has still to be generated.
    kWorldInfoNew = 1,
    // The document exists but cannot be read or parsed.
    kWorldInfoUnreadable = -1,
    // The document (or the settings to be written) holds a value outside
    // what the world can be run with.
    kWorldInfoInvalid = -2,
    // No document, but the terrain folder already holds segment files: a
    // new world would be generated over an old one.
    kWorldInfoOrphanSegments = -3,
    // The document could not be saved.
    kWorldInfoCannotWrite = -4,
    // The terrain folder could not be made.
    kWorldInfoCannotMakeFolder = -5,
    // Another running program has the world open (its lock is in the
    // terrain folder): nothing was read or written.
    kWorldInfoLocked = -6,
    // A file of the world (its document, a file beside it or in its terrain
    // folder, or the terrain folder itself) is a symbolic link to a place
    // outside the folder it lies in: nothing was read or written.
    kWorldInfoLinkOut = -7,
};

// Document keys, in the order of writing.
namespace world_info_keys {
inline constexpr const char16_t* kSeed = u"seed";
inline constexpr const char16_t* kGeneratorVersion = u"generatorversion";
inline constexpr const char16_t* kHalfWidth = u"halfwidth";
inline constexpr const char16_t* kHalfHeight = u"halfheight";
inline constexpr const char16_t* kWorldHeight = u"worldheight";
inline constexpr const char16_t* kWaterPosition = u"waterposition";
inline constexpr const char16_t* kWorldName = u"worldname";
inline constexpr const char16_t* kMeter = u"meter";
inline constexpr const char16_t* kPlayerStart = u"playerstart";
inline constexpr const char16_t* kMapFile = u"mapfile";
inline constexpr const char16_t* kGridSize = u"mapfile_gridsize";
inline constexpr const char16_t* kLandscapeHeight = u"mapfile_landscapeheight";
inline constexpr const char16_t* kLandscapeStart = u"mapfile_landscapestart";
inline constexpr const char16_t* kMod = u"mod";
inline constexpr const char16_t* kModName = u"name";
} // namespace world_info_keys

// The terrain folder of a world document: path + "_ozeterrain/".
CQelString worldTerrainFolder(const CQelString& documentPath);
// The world's material ids, beside its document: path + ".mat.xml".
CQelString worldMaterialIDPath(const CQelString& documentPath);
// The names of the files beside the terrain folder that a world's saves
// hold: the document and its material ids.
std::vector<std::string> worldFilesBeside(const CQelString& documentPath);
// kWorldInfoOk, or kWorldInfoLinkOut (logged, the link and its target named)
// when a file of the world is a symbolic link that leads out of the folder
// it lies in. A link that stays inside is a file like any other.
int checkWorldLinks(const CQelString& documentPath);

// Empty when the settings can be run; else a text naming the first value
// that cannot: the voxel height meter x worldHeight must be the storage's
// supported height, half width and half height 1..128, the water position
// 0..worldHeight, the generator version 1..3, the player start finite and
// inside the world box, the map floats finite with a positive grid size, and
// a map file name (when given) a plain file name.
CQelString checkWorldSettings(const SWorldSettings& settings);

// Reads the document at path over settings: keys that are missing keep the
// current value, except "seed" (0), "generatorversion" (3), "mapfile"
// (empty), "mapfile_gridsize" (1), "mapfile_landscapeheight" (96) and
// "mapfile_landscapestart" (128); the mods become the document's "mod"
// children. kWorldInfoOk, or kWorldInfoUnreadable (also for a missing file)
// or kWorldInfoInvalid with one log line naming the path and the reason;
// settings are changed only on success. A file larger than
// kWorldInfoMaxBytes, or one that is no plain file, is unreadable without a
// byte of it read.
constexpr int64_t kWorldInfoMaxBytes = int64_t(1) << 20;
int readWorldInfoDocument(const CQelString& path, SWorldSettings& settings);

// The settings as the document's text (empty, with a log line naming path,
// when checkWorldSettings refuses them).
std::string worldInfoDocumentText(const CQelString& path, const SWorldSettings& settings);
// Writes the settings as the document at path (replacing it safely).
// kWorldInfoOk, kWorldInfoInvalid (settings refused by checkWorldSettings,
// nothing written) or kWorldInfoCannotWrite, each failure with a log line.
int writeWorldInfoDocument(const CQelString& path, const SWorldSettings& settings);

// Whether the folder holds a terrain segment file (or one of its backups).
bool terrainFolderHoldsSegments(const CQelString& terrainFolder);

// The document part of opening a world. With a document at path: reads and
// checks it into settings, makes the terrain folder when it is missing and
// gives kWorldInfoOk. Without one: refuses with kWorldInfoOrphanSegments
// when the terrain folder holds segment files; otherwise checks the
// settings, makes the terrain folder (with missing parents), writes the
// document and gives kWorldInfoNew (the caller generates the world). First
// the temporary files that cut-short saves left beside the document and in
// the terrain folder are removed (removeStaleTemporaries). Every failure
// leaves settings and the world's files as they were, with a log line.
int openWorldInfoDocument(const CQelString& path, SWorldSettings& settings);

class CUserMapData;

// The height map of opened settings: null when they name no map file, else a
// new CUserMapData (the caller takes it into a qel_refptr) with the
// settings' landscape start, landscape height and grid size, loaded from the
// terrain folder (the one-cell default map when the file is missing or its
// name refused).
CUserMapData* newWorldUserMap(const SWorldSettings& settings, const CQelString& terrainFolder);

// A world document read for the world menus, without a controller.
class COrbendalInfo : public ReferenceQelOB {
public:
    // Reads the document at path when it exists and can be opened; loaded
    // tells whether it was.
    explicit COrbendalInfo(const CQelString& path);
    CQelString getClassName() override { return CQelString(u"COrbendalInfo"); }

    int32_t getHalfWidth() const { return m_halfWidth; }
    void setHalfWidth(int32_t v) { m_halfWidth = v; }
    int32_t getHalfHeight() const { return m_halfHeight; }
    void setHalfHeight(int32_t v) { m_halfHeight = v; }
    int32_t getSeed() const { return m_seed; }
    void setSeed(int32_t v) { m_seed = v; }
    int32_t getMeter() const { return m_meter; }
    void setMeter(int32_t v) { m_meter = v; }
    int32_t getWorldHeight() const { return m_worldHeight; }
    void setWorldHeight(int32_t v) { m_worldHeight = v; }
    int32_t getWaterPosition() const { return m_waterPosition; }
    void setWaterPosition(int32_t v) { m_waterPosition = v; }
    CQelString getWorldName() const { return m_worldName; }
    void setWorldName(const CQelString& v) { m_worldName = v; }
    CQelString getPath() const { return m_path; }
    void setPath(const CQelString& v) { m_path = v; }
    float getGeneratorVersion() const { return m_generatorVersion; }
    void setGeneratorVersion(float v) { m_generatorVersion = v; }
    bool getLoaded() const { return m_loaded; }
    void setLoaded(bool v) { m_loaded = v; }

private:
    int32_t m_halfWidth = 16;
    int32_t m_halfHeight = 16;
    int32_t m_seed = 0;
    int32_t m_meter = 4;
    int32_t m_worldHeight = 256;
    int32_t m_waterPosition = 96;
    CQelString m_worldName;
    CQelString m_path;
    float m_generatorVersion = 3.0f;
    bool m_loaded = false;
};
