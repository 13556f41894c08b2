/*
 * Reads, checks and saves the XML description of a voxel world, and decides whether a path stands
 * for an existing world, a new one or a refusal. openWorldInfoDocument ties the steps together: it
 * reads a document that is there, or writes one from the caller's settings when there is none.
 * Both directions go through checkWorldSettings, so values that break its rules are neither handed
 * back nor saved. Reading fills a copy, which leaves the caller's settings as they were after a
 * refusal. checkWorldLinks is a separate step that no other function here takes, so a caller
 * wanting it runs it before opening.
 */
#include "voxel/world/WorldInfo.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/Log.h"
#include "core/Exception.h"
#include "io/FileStream.h"
#include "io/ValueText.h"
#include "io/XmlDocument.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"
#include "text/TextFile.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/world/UserMapData.h"

namespace keys = world_info_keys;

namespace {

// Upper limit for both half sizes. One unit is 128 voxels in worldBox, so 128 units reach 16384
// voxels from the origin in each direction.
constexpr int32_t kMaxHalfSize = 128;

void logRefusal(const CQelString& path, const char16_t* what, const CQelString& reason)
{
    qelLogLine(CQelString(u"World document '") + path + u"' " + what + u": " + reason);
}

CQelString number(int64_t v) { return fromUtf8(std::to_string(v)); }

bool isFinite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

// Gives 0 for a meter that is not positive instead of dividing by it, so it can be called on
// settings that have not been checked yet.
float SWorldSettings::voxelSize() const { return meter > 0 ? 1.0f / static_cast<float>(meter) : 0.0f; }

CBox SWorldSettings::worldBox() const
{
    const float v = voxelSize();
    // Half sizes count blocks of 128 voxels: with meter 2 a voxel is 0.5 wide, and a half width of
    // 4 gives 4 * 128 * 0.5 = 256, so x runs from -256 to 256.
    const float hx = static_cast<float>(halfWidth) * 128.0f * v;
    const float hz = static_cast<float>(halfHeight) * 128.0f * v;
    // Voxel size times meter is 1, so the top is the world height plus 256 units of room above it:
    // a world height of 128 gives a box 384 high.
    return CBox(-hx, 0.0f, -hz, hx, v * static_cast<float>(meter) * static_cast<float>(worldHeight) + 256.0f, hz);
}

CQelString worldTerrainFolder(const CQelString& documentPath) { return documentPath + u"_ozeterrain/"; }

CQelString worldMaterialIDPath(const CQelString& documentPath) { return documentPath + u".mat.xml"; }

// Returns bare file names without a folder, because checkWorldLinks joins them to a folder it has
// resolved itself. For "maps/a.xml" the result is "a.xml" and "a.xml.mat.xml".
std::vector<std::string> worldFilesBeside(const CQelString& documentPath)
{
    std::string name = toUtf8(documentPath);
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    return {name, toUtf8(worldMaterialIDPath(fromUtf8(name)))};
}

namespace {

// False when the entry at path is a symbolic link whose target, all links
// followed, lies outside the folder (a canonical path); *target names it.
bool linkStaysIn(const std::filesystem::path& path, const std::filesystem::path& folder, std::string* target)
{
    // An entry that is no link, or cannot be examined because it does not exist, counts as staying
    // in: files of a world that is still to be made must pass.
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error))
        return true;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    *target = error ? std::string("?") : resolved.string();
    if (error)
        return false;
    // The comparison goes by whole path components, not characters, so "/w/maps2/x" is not taken
    // to lie in "/w/maps". The second condition also turns down a link that resolves to the folder
    // itself.
    const auto [end, at] = std::mismatch(folder.begin(), folder.end(), resolved.begin(), resolved.end());
    return end == folder.end() && at != resolved.end();
}

} // namespace

int checkWorldLinks(const CQelString& documentPath)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // A path with the disk mark names the same disk file.
    const auto diskPath = [](const CQelString& text) {
        // The two bytes are the UTF-8 form of the section sign, and rfind with position 0 tests
        // only the start of the text.
        std::string narrow = toUtf8(text);
        if (narrow.rfind("\xC2\xA7", 0) == 0)
            narrow.erase(0, 2);
        return fs::path(narrow);
    };
    const fs::path document = diskPath(documentPath);
    // The folder path ends in a slash, and parent_path drops just that. With the slash left on,
    // the link test would look at the folder behind a link and not at the link.
    const fs::path terrain = diskPath(worldTerrainFolder(documentPath)).parent_path();
    // A bare file name has an empty parent path, so it is made absolute first; otherwise there
    // would be no folder to compare with.
    const fs::path beside = fs::weakly_canonical(fs::absolute(document, error).parent_path(), error);
    std::vector<fs::path> checked;
    for (const std::string& name : worldFilesBeside(documentPath))
        checked.push_back(beside / name);
    checked.push_back(terrain); // the terrain folder itself
    std::string target;
    for (const fs::path& path : checked)
        if (!linkStaysIn(path, beside, &target)) {
            qelLogLine("The world " + toUtf8(documentPath) + " is refused: '" + path.string() +
                       "' is a link to '" + target + "', outside the world's folder; nothing of it is read or written");
            return kWorldInfoLinkOut;
        }
    // This follows links, so it relies on the loop above having accepted the terrain folder.
    // Without that check, an outside folder would become the measure for its own entries.
    const fs::path inside = fs::weakly_canonical(terrain, error);
    if (error)
        return kWorldInfoOk; // no terrain folder yet
    // Looks at direct entries only, not into subfolders. If the folder does not exist, the
    // iterator reports an error and the body never runs.
    for (fs::directory_iterator it(terrain, error), end; !error && it != end; it.increment(error))
        if (!linkStaysIn(it->path(), inside, &target)) {
            qelLogLine("The world " + toUtf8(documentPath) + " is refused: '" + it->path().string() +
                       "' is a link to '" + target + "', outside its terrain folder; nothing of it is read or written");
            return kWorldInfoLinkOut;
        }
    return kWorldInfoOk;
}

// Returns an empty string for acceptable settings, otherwise the first broken rule as text for the
// log. The order matters: the meter is known to be positive before worldBox uses it.
CQelString checkWorldSettings(const SWorldSettings& s)
{
    // Widened before multiplying, since 65536 * 65536 would not fit in 32 bits and could not be
    // compared reliably with the supported height.
    const int64_t voxelHeight = static_cast<int64_t>(s.meter) * s.worldHeight;
    if (s.meter <= 0 || s.worldHeight <= 0 || voxelHeight != COzeVoxelStorage::kSupportedHeight)
        return u"meter " + number(s.meter) + u" and world height " + number(s.worldHeight) +
               u" do not give the supported voxel height " + number(COzeVoxelStorage::kSupportedHeight);
    if (s.halfWidth < 1 || s.halfWidth > kMaxHalfSize)
        return u"half width " + number(s.halfWidth) + u" is not in 1.." + number(kMaxHalfSize);
    if (s.halfHeight < 1 || s.halfHeight > kMaxHalfSize)
        return u"half height " + number(s.halfHeight) + u" is not in 1.." + number(kMaxHalfSize);
    if (s.waterPosition < 0 || s.waterPosition > s.worldHeight)
        return u"water position " + number(s.waterPosition) + u" is outside the world height " +
               number(s.worldHeight);
    if (s.generatorVersion < 1 || s.generatorVersion > 3)
        return u"generator version " + number(s.generatorVersion) + u" is not in 1..3";
    const CBox box = s.worldBox();
    const CVector3& p = s.playerStart;
    // The finite test is needed besides the ranges: every comparison with NaN is false, so a NaN
    // coordinate would pass all six limits.
    if (!isFinite(p) || p.x < box.m_min.x || p.x > box.m_max.x || p.y < box.m_min.y || p.y > box.m_max.y ||
        p.z < box.m_min.z || p.z > box.m_max.z)
        return CQelString(u"the player start is not a position inside the world box");
    if (!std::isfinite(s.landscapeStart) || !std::isfinite(s.landscapeHeight) || !std::isfinite(s.gridSize) ||
        !(s.gridSize > 0.0f))
        return CQelString(u"the height-map settings are not finite numbers with a positive grid size");
    CQelString mapPath;
    // Only the verdict counts here; the resolved path is dropped. An empty name is valid and means
    // a world without a user map.
    if (!s.mapFile.isEmpty() && !resolveUserMapFile(u"", s.mapFile, mapPath))
        return u"the map file '" + s.mapFile + u"' is not a plain file name";
    return CQelString();
}

namespace {

// A whole number or nothing: "1e30" or "12abc" are not read as 1 or 12.
int32_t wholeInt(CXNode* node, const char16_t* key, int32_t fallback)
{
    // An absent property is normal and yields the fallback, while a malformed one throws.
    // readWorldInfoDocument catches that and returns kWorldInfoUnreadable, so a typing error never
    // turns silently into a default.
    const CQelString name(key);
    if (!node->propExists(name))
        return fallback;
    const CQelString text = node->getPropString(name, CQelString());
    int32_t value = 0;
    if (!qel_text::parseWholeInt(toUtf8(text), value))
        throw CQelException(u"the value '" + text + u"' of \"" + name + u"\" is not a whole number");
    return value;
}

} // namespace

int readWorldInfoDocument(const CQelString& path, SWorldSettings& settings)
{
    // A world description is a few hundred bytes: a larger file, or one that
    // is no plain file (a pipe would block the reader), is refused before a
    // byte of it is read, so that it cannot hold up the world list.
    std::error_code error;
    const std::filesystem::path file(toUtf8(path));
    const auto status = std::filesystem::status(file, error);
    if (!error && status.type() != std::filesystem::file_type::not_found &&
        status.type() != std::filesystem::file_type::regular) {
        logRefusal(path, u"refused", u"it is not a plain file");
        return kWorldInfoUnreadable;
    }
    // The error must be tested before the size, because file_size returns the largest possible
    // number when it fails. A missing file passes both tests and is left to the load below.
    const uintmax_t size = error ? 0 : std::filesystem::file_size(file, error);
    if (!error && size > kWorldInfoMaxBytes) {
        logRefusal(path, u"refused",
                   u"it holds " + number(int64_t(size)) + u" bytes, more than a world description (at most " +
                       number(kWorldInfoMaxBytes) + u")");
        return kWorldInfoUnreadable;
    }
    auto document = std::make_unique<CXMLDocument>();
    if (document->loadFromFile(path) != XDOC_OK || !document->getRoot()) {
        logRefusal(path, u"refused", u"it cannot be read");
        return kWorldInfoUnreadable;
    }
    CXNode* root = document->getRoot();
    // The caller's settings serve as defaults for most properties. Some have fixed fallbacks
    // instead: a document without a generator version reads as 3 whatever the caller passed in,
    // and the mod list always starts empty.
    SWorldSettings s = settings;
    try {
        s.seed = wholeInt(root, keys::kSeed, 0);
        s.generatorVersion = wholeInt(root, keys::kGeneratorVersion, 3);
        s.halfWidth = wholeInt(root, keys::kHalfWidth, s.halfWidth);
        s.halfHeight = wholeInt(root, keys::kHalfHeight, s.halfHeight);
        s.worldHeight = wholeInt(root, keys::kWorldHeight, s.worldHeight);
        s.waterPosition = wholeInt(root, keys::kWaterPosition, s.waterPosition);
        s.worldName = root->getPropString(keys::kWorldName, s.worldName);
        s.meter = wholeInt(root, keys::kMeter, s.meter);
        s.playerStart = root->getPropVector(keys::kPlayerStart, s.playerStart);
        s.mapFile = root->getPropString(keys::kMapFile, CQelString());
        s.gridSize = root->getPropFloat(keys::kGridSize, 1.0f);
        s.landscapeHeight = root->getPropFloat(keys::kLandscapeHeight, 96.0f);
        s.landscapeStart = root->getPropFloat(keys::kLandscapeStart, 128.0f);
        s.mods.clear();
        for (int i = 0; i < root->getChildCount(); ++i) {
            CXNode* child = root->getChild(i);
            if (child && child->getName() == CQelString(keys::kMod))
                s.mods.push_back(child->getPropString(keys::kModName, CQelString()));
        }
    } catch (CQelXMLException* e) {
        // This exception arrives as a pointer, so the handler has to free it; the CQelException
        // thrown by wholeInt is caught by reference and needs no delete.
        delete e; // its message is in the log already
        logRefusal(path, u"refused", u"a value cannot be read");
        return kWorldInfoUnreadable;
    } catch (const CQelException& e) {
        logRefusal(path, u"refused", e.getMessage().isEmpty() ? CQelString(u"a value cannot be read") : e.getMessage());
        return kWorldInfoUnreadable;
    }
    // Checks the merged result, so a default taken from the caller can also cause the refusal. The
    // separate return code tells well-formed but unacceptable values from a document that could
    // not be read.
    const CQelString reason = checkWorldSettings(s);
    if (!reason.isEmpty()) {
        logRefusal(path, u"refused", reason);
        return kWorldInfoInvalid;
    }
    settings = std::move(s);
    return kWorldInfoOk;
}

// Returns an empty string when the settings are refused, which writeWorldInfoDocument takes as its
// sign to leave the disk alone.
std::string worldInfoDocumentText(const CQelString& path, const SWorldSettings& s)
{
    const CQelString reason = checkWorldSettings(s);
    if (!reason.isEmpty()) {
        logRefusal(path, u"not written", reason);
        return std::string();
    }
    auto document = std::make_unique<CXMLDocument>();
    CXNode* root = document->getRoot();
    // The keys mirror those in readWorldInfoDocument. A new setting has to be added in both
    // places, or it is lost at the next save and load.
    root->setPropInt(keys::kSeed, s.seed);
    root->setPropInt(keys::kGeneratorVersion, s.generatorVersion);
    root->setPropInt(keys::kHalfWidth, s.halfWidth);
    root->setPropInt(keys::kHalfHeight, s.halfHeight);
    root->setPropInt(keys::kWorldHeight, s.worldHeight);
    root->setPropInt(keys::kWaterPosition, s.waterPosition);
    root->setPropString(keys::kWorldName, s.worldName);
    root->setPropInt(keys::kMeter, s.meter);
    root->setPropVector(keys::kPlayerStart, s.playerStart);
    root->setPropString(keys::kMapFile, s.mapFile);
    root->setPropFloat(keys::kGridSize, s.gridSize);
    root->setPropFloat(keys::kLandscapeHeight, s.landscapeHeight);
    root->setPropFloat(keys::kLandscapeStart, s.landscapeStart);
    for (const CQelString& mod : s.mods)
        root->addNode(keys::kMod)->setPropString(keys::kModName, mod);
    return document->saveToText();
}

int writeWorldInfoDocument(const CQelString& path, const SWorldSettings& s)
{
    const std::string text = worldInfoDocumentText(path, s);
    if (text.empty())
        return kWorldInfoInvalid;
    if (!writeFileReplacing(path, text.data(), int64_t(text.size()))) {
        logRefusal(path, u"not written", u"saving failed");
        return kWorldInfoCannotWrite;
    }
    return kWorldInfoOk;
}

bool terrainFolderHoldsSegments(const CQelString& terrainFolder)
{
    SysFindData find;
    if (!sysFindFirst(terrainFolder, find))
        return false;
    bool found = false;
    do {
        const CQelString& name = find.name;
        // Matches names such as "segment12.ozeterr". The extension may stand anywhere after the
        // start, so "segment12.ozeterr.bak" counts too.
        if (!find.isFolder && name.startsWith(u"segment") && name.indexOf(u".ozeterr") > 0)
            found = true;
    } while (!found && sysFindNext(find));
    // Reached both after a match and after the last entry, so a search that was opened is closed
    // either way.
    sysFindClose(find);
    return found;
}

namespace {

bool makeFolder(const CQelString& folder)
{
    std::error_code error;
    const std::filesystem::path narrow(toUtf8(folder));
    // The return value is no use here, as it is false for a folder that already exists. The
    // is_directory test below gives the answer, and it also fails when a plain file has that name.
    std::filesystem::create_directories(narrow, error);
    return std::filesystem::is_directory(narrow, error);
}

} // namespace

int openWorldInfoDocument(const CQelString& path, SWorldSettings& settings)
{
    const CQelString folder = worldTerrainFolder(path);
    // Saves that were cut short (the program killed) left their temporary
    // files beside the document and in the terrain folder.
    removeStaleTemporaries(path);
    removeStaleTemporariesInFolder(folder);
    if (sysFileExists(path)) {
        // A second copy, because the terrain folder can still fail after a good read, and the
        // caller's settings may change only when both succeed.
        SWorldSettings read = settings;
        const int rc = readWorldInfoDocument(path, read);
        if (rc != kWorldInfoOk)
            return rc;
        if (!makeFolder(folder)) {
            logRefusal(path, u"refused", u"the terrain folder cannot be made");
            return kWorldInfoCannotMakeFolder;
        }
        settings = std::move(read);
        return kWorldInfoOk;
    }
    // Segments without a document mean that the description was lost, not that the world is new.
    // Writing a fresh one could pair the old terrain with a different seed or size.
    if (terrainFolderHoldsSegments(folder)) {
        logRefusal(path, u"missing",
                   u"its terrain folder holds segment files; no new world is generated over them");
        return kWorldInfoOrphanSegments;
    }
    // Tested before the folder is made, so that refused settings leave no empty terrain folder
    // behind, although the writer checks them again.
    const CQelString reason = checkWorldSettings(settings);
    if (!reason.isEmpty()) {
        logRefusal(path, u"not written", reason);
        return kWorldInfoInvalid;
    }
    if (!makeFolder(folder)) {
        logRefusal(path, u"not written", u"the terrain folder cannot be made");
        return kWorldInfoCannotMakeFolder;
    }
    const int rc = writeWorldInfoDocument(path, settings);
    // A successful write is reported as kWorldInfoNew, so the caller can tell a world just created
    // from one that was read.
    return rc == kWorldInfoOk ? kWorldInfoNew : rc;
}

// Returns null when the settings name no map file; otherwise the caller owns the new object. The
// height-map values are set first so that they are in place when the load runs.
CUserMapData* newWorldUserMap(const SWorldSettings& settings, const CQelString& terrainFolder)
{
    if (settings.mapFile.isEmpty())
        return nullptr;
    auto* map = new CUserMapData();
    map->setLandscapeStart(settings.landscapeStart);
    map->setLandscapeHeight(settings.landscapeHeight);
    map->setGridSize(settings.gridSize);
    map->loadFromTerrainFolder(terrainFolder, settings.mapFile);
    return map;
}

// Fills the members only from a document that was read and passed the checks. A missing file ends
// quietly and a refused one is logged by the reader; in both cases m_loaded is not set, so it
// tells whether the other members mean anything.
COrbendalInfo::COrbendalInfo(const CQelString& path) : m_path(path)
{
    if (!sysFileExists(path))
        return;
    SWorldSettings s;
    if (readWorldInfoDocument(path, s) != kWorldInfoOk)
        return;
    m_halfWidth = s.halfWidth;
    m_halfHeight = s.halfHeight;
    m_seed = s.seed;
    m_meter = s.meter;
    m_worldHeight = s.worldHeight;
    m_waterPosition = s.waterPosition;
    m_worldName = s.worldName;
    // A world without a name is shown under a title taken from its path, so the name is not left
    // blank.
    if (m_worldName.isEmpty()) {
        m_worldName = path;
        extractFileTitle(m_worldName);
    }
    m_generatorVersion = static_cast<float>(s.generatorVersion);
    m_loaded = true;
}
