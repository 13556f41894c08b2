// The seeds a new world is made from and the copy of a pregenerated world.
//
// Seed descriptions are the XML files of the folder "seeds": every "seed"
// element of the root names a seed (attributes "name", "seed",
// "bitmapprefix", its text the readme) and lists its pregenerated worlds in
// "predefined" elements ("mapname": the world's file title under "seeds/",
// "worldsize"). A pregenerated world is "<mapname>.ozemap" with its terrain
// folder "<mapname>.ozemap_ozeterrain"; a new world is a copy of one under
// a new name, its description carrying the typed world name.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

class CXNode;

class CSeedPredefined : public ReferenceQelOB {
public:
    int32_t worldsize = -1;
    CQelString mapname;
};

class CSeedDescription : public ReferenceQelOB {
public:
    CQelString name;
    CQelString seed;
    CQelString bitmapprefix;
    CQelString text;
    std::vector<qel_refptr<CSeedPredefined>> predefined;
};

using CSeedList = std::vector<qel_refptr<CSeedDescription>>;

// At most this many seeds are taken from one file, and this many
// pregenerated worlds from one seed; the rest is dropped with a log line.
inline constexpr int kMaxSeedsPerFile = 1024;
inline constexpr int kMaxPredefinedPerSeed = 64;

// The seeds of one document's root appended to out. A "predefined" entry
// with an empty "mapname", a "worldsize" of 0, or a "mapname" that is no
// relative content name (absolute, a drive, a ".." part) is dropped.
void readSeedDescriptions(CXNode* root, CSeedList& out);
// Every ".xml" file of the mounted folder "seeds" in name order; files that
// do not load are skipped.
CSeedList loadSeedDescriptions();
// The first pregenerated world of the first seed with this seed text and
// this world size; null when there is none. Logs "searchPredefined with:"
// and, on success, "searchPredefined found:".
CSeedPredefined* searchPredefined(const CSeedList& seeds, const CQelString& seedText, int32_t worldSize);

// ASCII letters and digits stay, every other unit becomes "_".
CQelString makeSafeFileName(const CQelString& text);
// The longest safe name a new world takes: its terrain folder and the save's
// staged and backup files add up to 50 characters to it, and the file
// system holds 255 in a name.
constexpr int kMaxWorldNameLength = 200;
// Why a new world may not take the safe name in the map folder, as the
// player reads it: none given, too long for the world's files, or a world
// of that name exists. Empty when it may.
CQelString newWorldNameRefusal(const CQelString& safe, const CQelString& mapFolder);
// All decimal digits (also the empty text): the value (as a 32-bit signed
// number, larger ones counting as 2147483647) modulo 65536; else the
// wrapping 16-bit sum of the units, those at odd positions shifted left by 8.
uint16_t seedNumberFromText(const CQelString& text);
// A relative name inside its folder: not empty, no leading separator, no
// drive, no ".." part.
bool isRelativeContentName(const CQelString& name);

// The copy of a pregenerated world. progress is called after every copied
// file with its name, the files copied and their total.
struct SWorldCopy {
    CQelString sourceDocument; // "<game folder>seeds/<mapname>.ozemap"
    CQelString targetDocument; // "<user map folder>/<safe name>.ozemap"
    CQelString worldName;      // the typed name, into "worldname"
    std::function<void(const CQelString& name, int done, int total)> progress;
};
// Empty on success; else the message for the player. On failure nothing of
// the new world stays behind (the document and the terrain folder made are
// removed); a terrain folder that was there before is refused and left.
CQelString copySeedWorld(const SWorldCopy& copy);

// One far-view map picture of a world's terrain folder: the file
// "fardata<x>x<z>_map.jpg", whose segment numbers are written with "p" for
// zero and above and "n" below ("fardatan1xp0_map.jpg" is x -1, z 0).
struct SFarMapTile {
    CQelString path; // the terrain folder's path followed by the file name
    int32_t x = 0, z = 0;
};
// The map pictures of the terrain folder (a disk path ending in "/"), by z
// then x; files of other names are left out.
std::vector<SFarMapTile> findFarMapTiles(const CQelString& terrainFolder);
// Columns along a side of the big segment a map picture shows.
inline constexpr int32_t kFarMapTileColumns = 8;
// The pictures of those whose big segment lies at least partly inside a
// world of halfWidth columns each side of x = 0 and halfHeight each side of
// z = 0: the far view also writes the segments around the world, which
// show nothing but their grey.
std::vector<SFarMapTile> farMapTilesInWorld(std::vector<SFarMapTile> tiles, int32_t halfWidth, int32_t halfHeight);
