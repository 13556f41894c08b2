/*
 * Reads the seed files into a list, looks up a pregenerated world in it by seed text and size, and
 * copies that world's description and terrain files under a new name. makeSafeFileName gives the
 * file name that newWorldNameRefusal judges; copySeedWorld then works on the disk paths it is
 * handed and removes its own work when a step fails. Separately, the far map functions find the
 * map pictures of a terrain folder by their file names and drop those outside the world.
 */
#include "menu/SeedWorlds.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "core/Log.h"
#include "io/FileSystem.h"
#include "io/ValueText.h"
#include "io/XmlDocument.h"
#include "system/SystemServices.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"
#include "voxel/world/WorldInfo.h"

namespace {

bool isAsciiLetterOrDigit(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); }

std::filesystem::path diskPath(const CQelString& path) { return std::filesystem::path(toUtf8(path)); }

} // namespace

CQelString newWorldNameRefusal(const CQelString& safe, const CQelString& mapFolder)
{
    if (safe.isEmpty())
        return CQelString(u"Please enter a name for the new world.");
    if (safe.length() > kMaxWorldNameLength)
        return u"This name is too long for the world's files (at most " +
               fromUtf8(std::to_string(kMaxWorldNameLength)) + u" letters).";
    // Looks for the description document alone. A terrain folder left without one passes here and
    // is refused by copySeedWorld.
    if (sysFileExists(mapFolder + u"/" + safe + u".ozemap"))
        return u"A world with the filename '" + safe + u"' already exists.\n Can not create world.";
    return CQelString();
}

// Works unit by unit, so the length stays the same and a surrogate pair becomes two underscores.
// Different names can meet: "a b" and "a.b" both give "a_b", and the second is then refused as
// existing.
CQelString makeSafeFileName(const CQelString& text)
{
    CQelString out;
    for (int i = 0; i < text.length(); ++i) {
        const char16_t c = text.c_str()[i];
        out.append(isAsciiLetterOrDigit(c) ? c : u'_');
    }
    return out;
}

uint16_t seedNumberFromText(const CQelString& text)
{
    // An empty text keeps this true and gives 0; "-5" does not, since the sign is no digit.
    bool digits = true;
    for (int i = 0; i < text.length(); ++i)
        if (text.c_str()[i] < u'0' || text.c_str()[i] > u'9')
            digits = false;
    if (digits) {
        int64_t value = 0;
        // Stops at the first value above the limit, so even a very long number stays far below the
        // 64-bit range. "70000" gives 70000 - 65536 = 4464; everything over the limit gives 65535.
        for (int i = 0; i < text.length() && value <= 2147483647; ++i)
            value = value * 10 + (text.c_str()[i] - u'0');
        if (value > 2147483647)
            value = 2147483647;
        return static_cast<uint16_t>(value % 65536);
    }
    uint16_t sum = 0;
    for (int i = 0; i < text.length(); ++i) {
        const uint16_t c = static_cast<uint16_t>(text.c_str()[i]);
        // The cast keeps 16 bits of the shifted unit, so at odd positions only its low byte
        // counts. "ab" gives 97 + 98 * 256 = 25185, while "ba" gives 24930.
        sum = static_cast<uint16_t>(sum + (i % 2 ? static_cast<uint16_t>(c << 8) : c));
    }
    return sum;
}

bool isRelativeContentName(const CQelString& name)
{
    if (name.isEmpty() || name.c_str()[0] == u'/' || name.c_str()[0] == u'\\' || name.indexOf(CQelString(u":")) >= 0)
        return false;
    // No part of the name may be "..".
    int start = 0;
    // Runs one step past the last unit so that the final part is tested like the others.
    for (int i = 0; i <= name.length(); ++i) {
        const bool end = i == name.length() || name.c_str()[i] == u'/' || name.c_str()[i] == u'\\';
        if (!end)
            continue;
        // Only a part of exactly two dots fails: "a/../b" is refused at the second slash (4 - 2 =
        // 2), while "a..b" and "..." pass.
        if (i - start == 2 && name.c_str()[start] == u'.' && name.c_str()[start + 1] == u'.')
            return false;
        start = i + 1;
    }
    return true;
}

void readSeedDescriptions(CXNode* root, CSeedList& out)
{
    if (!root)
        return;
    int seeds = 0;
    for (int i = 0; i < root->getChildCount(); ++i) {
        CXNode* node = root->getChild(i);
        if (!node || !node->getName().equals(CQelString(u"seed")))
            continue;
        // Counts per call, so seeds already in out do not use up this file's share.
        if (++seeds > kMaxSeedsPerFile) {
            qelLogLine(std::string_view("A seed file lists too many seeds; the rest is dropped."));
            return;
        }
        qel_refptr<CSeedDescription> seed(new CSeedDescription());
        seed->name = node->getPropString(CQelString(u"name"), CQelString(u"unknown name"));
        // Trimmed because searchPredefined compares the whole text; a blank at either end would
        // hide the seed.
        seed->seed = node->getPropString(CQelString(u"seed"), CQelString()).trim();
        if (auto* element = dynamic_cast<CXMLNode*>(node))
            seed->text = element->getText();
        seed->bitmapprefix = node->getPropString(CQelString(u"bitmapprefix"), seed->name);
        for (int j = 0; j < node->getChildCount(); ++j) {
            CXNode* child = node->getChild(j);
            if (!child || !child->getName().equals(CQelString(u"predefined")))
                continue;
            qel_refptr<CSeedPredefined> entry(new CSeedPredefined());
            entry->mapname = child->getPropString(CQelString(u"mapname"), CQelString());
            // A size that is no number counts as missing.
            int32_t size = 0;
            const std::string text = toUtf8(child->getPropString(CQelString(u"worldsize"), CQelString(u"0")).trim());
            if (!qel_text::parseWholeInt(text, size))
                size = 0;
            entry->worldsize = size;
            if (entry->mapname.isEmpty() || entry->worldsize == 0)
                continue;
            if (!isRelativeContentName(entry->mapname)) {
                qelLogLine(u"A pregenerated world outside the seeds folder is ignored: " + entry->mapname);
                continue;
            }
            // Tested after the unusable entries are gone, so they do not count. The break ends
            // this seed's list only; the seed itself is still added.
            if (static_cast<int>(seed->predefined.size()) >= kMaxPredefinedPerSeed) {
                qelLogLine(std::string_view("A seed lists too many pregenerated worlds; the rest is dropped."));
                break;
            }
            seed->predefined.push_back(entry);
        }
        out.push_back(seed);
    }
}

CSeedList loadSeedDescriptions()
{
    CSeedList seeds;
    CFileInfoMap names;
    CFileSystem::getInstance()->findFiles(CQelString(u"seeds"), CQelString(u".xml"), names, true, false);
    for (const auto& [name, info] : names) {
        qel_refptr<CXMLDocument> document(new CXMLDocument());
        if (loadContentDocument(u"seeds/" + name, *document) != 0)
            continue;
        readSeedDescriptions(document->getRoot(), seeds);
    }
    return seeds;
}

CSeedPredefined* searchPredefined(const CSeedList& seeds, const CQelString& seedText, int32_t worldSize)
{
    qelLogLine(u"searchPredefined with:" + seedText + u", " + fromInt(worldSize));
    for (const qel_refptr<CSeedDescription>& seed : seeds) {
        // When a matching seed lacks the size, the search goes on, as a later seed may carry the
        // same text.
        if (!seed->seed.equals(seedText))
            continue;
        for (const qel_refptr<CSeedPredefined>& entry : seed->predefined)
            if (entry->worldsize == worldSize) {
                qelLogLine(u"searchPredefined found:" + seed->seed + u", " + fromInt(worldSize));
                // A plain pointer that holds no reference, so the list must outlive its use.
                return entry.get();
            }
    }
    return nullptr;
}

CQelString copySeedWorld(const SWorldCopy& copy)
{
    namespace fs = std::filesystem;
    const fs::path targetDocument = diskPath(copy.targetDocument);
    const fs::path targetFolder = diskPath(copy.targetDocument + u"_ozeterrain");
    const fs::path sourceFolder = diskPath(copy.sourceDocument + u"_ozeterrain");
    std::error_code error;
    // Must come before any call of undo, which removes the target folder: here that would be one
    // this copy did not make.
    if (fs::exists(targetFolder, error))
        return u"The folder of the world '" + copy.worldName + u"' is already there.\nCan not create world.";

    SWorldSettings settings;
    if (readWorldInfoDocument(copy.sourceDocument, settings) != kWorldInfoOk)
        return CQelString(u"The pregenerated world could not be read.\nCan not create world.");
    settings.worldName = copy.worldName;

    // From here on a failure takes away what this copy made.
    auto undo = [&](const CQelString& message) {
        // Errors of the removal go to a variable of their own and are dropped, so the player gets
        // the message of the step that failed.
        std::error_code ignored;
        fs::remove_all(targetFolder, ignored);
        fs::remove(targetDocument, ignored);
        qelLogLine(message);
        return message;
    };
    fs::create_directories(targetFolder, error);
    if (error || !fs::is_directory(targetFolder, error))
        return undo(u"The folder of the new world could not be made.\nCan not create world.");
    if (writeWorldInfoDocument(copy.targetDocument, settings) != kWorldInfoOk)
        return undo(CQelString(u"The new world could not be saved.\nCan not create world."));

    // Listing first fixes the total before the first copy, for progress to report.
    std::set<std::string> names;
    // A source folder that cannot be opened sets error instead of throwing; the loop is not
    // entered and the test after it undoes the copy.
    for (fs::directory_iterator it(sourceFolder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error))
            continue;
        const std::string name = it->path().filename().string();
        const std::string ext = it->path().extension().string();
        if (ext == ".info" || ext == ".jpg" || ext == ".ozeterr")
            names.insert(name);
    }
    if (error)
        return undo(CQelString(u"The pregenerated world's files could not be listed.\nCan not create world."));
    int done = 0;
    const int total = static_cast<int>(names.size());
    for (const std::string& name : names) {
        const CQelString from = fromUtf8((sourceFolder / name).string());
        const CQelString to = fromUtf8((targetFolder / name).string());
        if (!copyFile(from, to, false))
            return undo(u"The file '" + fromUtf8(name) + u"' could not be copied.\nCan not create world.");
        ++done;
        // Calling an empty std::function throws, so this test lets progress stay unset.
        if (copy.progress)
            copy.progress(fromUtf8(name), done, total);
    }
    return CQelString();
}

namespace {

// "p<digits>" or "n<digits>" at the front of the text; the rest after it.
bool readSegmentNumber(const std::string& text, size_t& at, int32_t& value)
{
    if (at >= text.size() || (text[at] != 'p' && text[at] != 'n'))
        return false;
    const bool negative = text[at] == 'n';
    size_t end = at + 1;
    int64_t number = 0;
    // At most 7 digits are taken, which fits 32 bits; an eighth stays unread and makes the caller
    // reject the name. "n12xp0" read from 0 gives -12 and leaves at on the "x" at 3.
    while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - at < 8)
        number = number * 10 + (text[end++] - '0');
    if (end == at + 1)
        return false;
    value = static_cast<int32_t>(negative ? -number : number);
    at = end;
    return true;
}

} // namespace

std::vector<SFarMapTile> findFarMapTiles(const CQelString& terrainFolder)
{
    std::vector<SFarMapTile> tiles;
    std::error_code error;
    const std::string prefix = "fardata", suffix = "_map.jpg";
    for (const auto& entry : std::filesystem::directory_iterator(diskPath(terrainFolder), error)) {
        const std::string name = entry.path().filename().string();
        // The length test comes first: it demands at least one character between prefix and suffix
        // and keeps the subtractions below from wrapping.
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        SFarMapTile tile;
        size_t at = 0;
        // ++at steps over the "x" and hands on the same variable. For "n1xp0" at goes 2, 3, 5, and
        // 5 is the length, so nothing may follow the second number.
        if (!readSegmentNumber(middle, at, tile.x) || at >= middle.size() || middle[at] != 'x' ||
            !readSegmentNumber(middle, ++at, tile.z) || at != middle.size())
            continue;
        tile.path = terrainFolder + fromUtf8(name);
        tiles.push_back(std::move(tile));
    }
    // Directory order is unspecified, so the order has to be made here.
    std::sort(tiles.begin(), tiles.end(),
              [](const SFarMapTile& a, const SFarMapTile& b) { return a.z != b.z ? a.z < b.z : a.x < b.x; });
    return tiles;
}

std::vector<SFarMapTile> farMapTilesInWorld(std::vector<SFarMapTile> tiles, int32_t halfWidth, int32_t halfHeight)
{
    const auto overlaps = [](int32_t segment, int32_t half) {
        // Widened to 64 bits so that no segment number can overflow the product. With half 16,
        // segments -2 (from -16) to 1 (from 8) stay; -3 ends where the world begins and 2 starts
        // where it ends.
        const int64_t first = int64_t(segment) * kFarMapTileColumns;
        return first < half && first + kFarMapTileColumns > -int64_t(half);
    };
    std::erase_if(tiles, [&](const SFarMapTile& t) { return !overlaps(t.x, halfWidth) || !overlaps(t.z, halfHeight); });
    return tiles;
}
