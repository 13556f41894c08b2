// A play-through of the program `space` under a real X server, as a person
// at the screen would do it, checked on the window's grabbed pixels and on
// the files it leaves: the start screen, a new world from the seed list
// through "Create World" (the map name typed, then Start) with the loading
// page, the running game with its HUD, a walk, a dig with the shovel, the
// dug dirt taken from the inventory form into the hand and placed, planks
// crafted from a log of wood given through the console, the screenshot key, the console over it, back to the
// start screen (now with "Resume" and "Close Game"), the world saved with
// "Close Game" and the end with "Close"; the saved world opened with the
// voxel controller; then a second run that lists the world under "Load
// World", loads it and ends when its window is closed.
//
// The run is the sanitizer build's: the settings keep it small (800 x 600,
// the multitexture mode, no music) and the world is the small pregenerated
// seed world. The world is not peaceful, and after each stage the player is
// unhurt. ORB_E2E_GRABS names a folder that keeps the grabs.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bitmap/MagickPicture.h"
#include "core/Endian.h"
#include "core/QelOB.h"
#include "ItemAtlasLayout.h"
#include "e2e/ScreenCheck.h"
#include "io/BinaryDocument.h"
#include "io/MemoryStream.h"
#include "io/ObjectFile.h"
#include "io/ZipMemoryStream.h"
#include "platform/XWindowImage.h"
#include "settings/EngineData.h"
#include "support/RecordingEntityControl.h"
#include "support/GameScreen.h"
#include "support/SpaceE2E.h"
#include "support/SpaceRun.h"
#include "support/StartScreen.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"
#include "voxel/storage/RootNode.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/SegmentData.h"
#include "voxel/world/WorldInfo.h"

#ifdef ORB_SPACE_PROGRAM
namespace {

namespace fs = std::filesystem;
using testsupport::RgbImage;
using spacetest::centreChangedShare;
using spacetest::clickWithGameCursor;

constexpr int kW = 800, kH = 600;
constexpr const char* kWorld = "E2E_World";

using spacetest::consoleShown;
using spacetest::distance;
using spacetest::gameHudShown;
using spacetest::groundShown;
using spacetest::isGreen;
using spacetest::kPositionLine;
using spacetest::kViewBottom;
using spacetest::kViewTop;
using spacetest::loadingPageShown;
using spacetest::loadingPanelShown;
using spacetest::Mean;
using spacetest::meanOf;
using spacetest::parsePosition;
using spacetest::Position;
using spacetest::win;

// Waits the seconds stretched by the end-to-end time scale
// (ORB_E2E_TIME_SCALE): the times a key or button is held and released for,
// which must outlast a frame, and the spacing of grabs that must catch a
// new frame.
void pauseScaled(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(testsupport::scaledSeconds(seconds)));
}

// How far the page's bar reaches (0..1 of its track from desktop x 50 to
// 910), on a row below the percentage; 0 without a bar.
double loadingBarShare(const RgbImage& image)
{
    int right = -1;
    for (int x = win(50); x <= win(915); ++x)
        if (isGreen(image.at(x, win(656))))
            right = x;
    return right < 0 ? 0.0 : std::clamp((double(right) * 960.0 / 800.0 - 50.0) / 860.0, 0.0, 1.0);
}

// The pixels of the page's text line (desktop y 556 to 580, below the
// caption and above the bar) from desktop x 50 to right.
std::string loadingDetailLine(const RgbImage& image, int right = 910)
{
    std::string line;
    for (int y = win(556); y <= win(580); ++y)
        line.append(reinterpret_cast<const char*>(image.at(win(50), y)), size_t(win(right) - win(50)) * 3);
    return line;
}
// The line's first characters (about five; the text starts at x 50): the
// phase's name, the same on every page of one phase.
std::string loadingDetailStart(const RgbImage& image) { return loadingDetailLine(image, 92); }

// The start screen's background: clouds that are not one colour (sampled
// along the top edge and the left edge, away from the buttons), and the
// banner (desktop x 96..864 from y 100, window rows 83..243) that differs
// from the clouds beside it in the same rows.
bool cloudsShown(const RgbImage& image)
{
    int lo = 255 * 3, hi = 0;
    auto sample = [&](int x, int y) {
        const uint8_t* p = image.at(x, y);
        lo = std::min(lo, p[0] + p[1] + p[2]);
        hi = std::max(hi, p[0] + p[1] + p[2]);
    };
    for (int x = 0; x < kW; x += 10)
        for (int y = 4; y < 70; y += 10)
            sample(x, y);
    for (int y = 70; y < kH; y += 10)
        sample(8, y), sample(30, y);
    return hi - lo > 30;
}
bool bannerStandsOut(const RgbImage& image)
{
    const Mean banner = meanOf(image, 300, 120, 500, 205);
    const Mean beside = meanOf(image, 2, 120, 60, 205);
    return std::abs(banner.r - beside.r) + std::abs(banner.g - beside.g) + std::abs(banner.b - beside.b) > 30;
}

// The world's sky over the view's upper half: the clouds, bright and not
// one colour, where the clear colour (a dark blue) showed when the sky was
// not drawn.
bool skyShown(const RgbImage& image)
{
    const Mean sky = meanOf(image, 300, 120, 700, 250);
    int lo = 255, hi = 0;
    for (int y = 120; y <= 250; y += 5) {
        const int v = image.at(500, y)[0];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return sky.r > 60 && sky.g > 60 && sky.b > 60 && hi - lo > 20;
}

// The HUD's bottom bar: the green health bar at the left, and the quick
// slots' icons (the first three hold the start items) brighter than the
// dark bar between them.
bool quickSlotBarShown(const RgbImage& image)
{
    const Mean bar = meanOf(image, 310, 572, 790, 598);
    // The first slot's icon (a tool across the slot) shows well above the
    // bar in a good part of the slot.
    int lit = 0;
    for (int y = 572; y <= 586; ++y)
        for (int x = 197; x <= 213; ++x) {
            const uint8_t* p = image.at(x, y);
            lit += p[0] > bar.r + 60 && p[1] > bar.g + 60;
        }
    return spacetest::healthBarLit(image) && bar.r < 50 && bar.g < 50 && bar.b < 50 && lit >= 6;
}

// The walk's bounds: the units the player moves with the forward key held
// for 2 s, and the share of the view's pixels (changedShare) that change.
// Measured over runs of both builds on a loaded machine: the spreads are in
// apps/space/tests/README.md ("Margins of the end-to-end pixel checks").
constexpr double kWalked = 1.0;
constexpr double kWalkViewChanged = 0.25;

// The health bar full to its right end: its last pixels (the bar's
// 95 % on) show the full green, not the dark green of health lost.
bool fullHealthShown(const RgbImage& image)
{
    const Mean end = meanOf(image, 160, 561, 165, 568);
    return end.g > 200 && end.r < 60 && end.b < 60;
}

// The share of the view's pixels that differ clearly between two grabs.
double changedShare(const RgbImage& a, const RgbImage& b)
{
    int changed = 0, n = 0;
    for (int y = kViewTop; y <= kViewBottom; y += 2)
        for (int x = 0; x < 800; x += 2) {
            const uint8_t* p = a.at(x, y);
            const uint8_t* q = b.at(x, y);
            changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 48;
            ++n;
        }
    return n ? double(changed) / n : 0.0;
}

// The held item's line at the right of the HUD's bottom bar (its size and
// name, "4x4x4 - Shovel Old"): how many of its pixels differ clearly between
// two grabs. None while the hand keeps its item and size; a few dozen when
// only the size changes, some hundreds for another item.
int heldLineChange(const RgbImage& a, const RgbImage& b)
{
    int changed = 0;
    for (int y = 556; y <= 569; ++y)
        for (int x = 600; x < kW; ++x) {
            const uint8_t* p = a.at(x, y);
            const uint8_t* q = b.at(x, y);
            changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 96;
        }
    return changed;
}
constexpr int kHeldLineChanged = 20;
// A placed block counts as shown where the centre's pixels differ by more
// than this, summed over the channels, from the hole before it.
constexpr int kPlaceChange = 24;

// The box that the server logs for an edit that changed voxels:
// "markVoxelUpdates: voxels edited in (x, y, z) - (x, y, z)".
constexpr const char* kEditLine = "markVoxelUpdates: voxels edited in ";
struct VoxelBox {
    int x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
};
bool parseEditedBox(const std::string& line, VoxelBox& box)
{
    const size_t from = line.find(kEditLine);
    if (from == std::string::npos)
        return false;
    return std::sscanf(line.c_str() + from + std::strlen(kEditLine), "(%d, %d, %d) - (%d, %d, %d)", &box.x0,
                       &box.y0, &box.z0, &box.x1, &box.y1, &box.z1) == 6 &&
           box.x0 < box.x1 && box.y0 < box.y1 && box.z0 < box.z1;
}

// The mean difference per channel between two grabs of the whole window.
double meanDifference(const RgbImage& a, const RgbImage& b)
{
    if (a.width != b.width || a.height != b.height || a.empty())
        return 255.0;
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return sum / double(a.rgb.size());
}

// The mean difference per channel between two grabs over the 3D view
// (without the HUD's help panel, whose page changes, and its bottom bar).
double viewDifference(const RgbImage& a, const RgbImage& b)
{
    if (a.width != b.width || a.height != b.height || a.empty() || a.height <= kViewBottom)
        return 255.0;
    double sum = 0;
    for (int y = kViewTop; y <= kViewBottom; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(a.at(x, y)[c]) - int(b.at(x, y)[c]));
    return sum / (double(kViewBottom - kViewTop + 1) * a.width * 3);
}

// The server's line for a hit on the player.
constexpr const char* kPlayerHurtLine = "EntityHurt(Player)";
// "Load World"'s picture box (desktop 374, 260 to 801, 500 with the form
// centred) shows a picture that is not one colour: the world's preview.
bool previewShown(const RgbImage& image)
{
    double sum = 0, sum2 = 0;
    int n = 0;
    for (int y = win(280); y <= win(480); y += 4)
        for (int x = win(390); x <= win(780); x += 4) {
            const uint8_t* p = image.at(x, y);
            const double v = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            sum += v;
            sum2 += v * v;
            ++n;
        }
    const double mean = sum / n;
    return mean > 30 && std::sqrt(std::max(0.0, sum2 / n - mean * mean)) > 10;
}

// Loads a big segment of the opened world from its file, as the game's
// working set does: made empty and marked load pending when its file
// exists, then read (one never made would read as air); false with the
// reason when it has no file or the file does not read.
bool readSavedBigSegment(COstrelController& controller, const CIVector2& big, std::string& why)
{
    controller.createTerrainSegment(big);
    const TBigSegmentState* state = controller.getStorage()->getBigSegmentData(big);
    if (!state || !state->pendingLoad) {
        why = "a big segment has no file: " + toUtf8(controller.terrainSegmentPath(big));
        return false;
    }
    if (controller.readTerrainSegment(big) != 0) {
        why = "a big segment does not read: " + toUtf8(controller.terrainSegmentPath(big));
        return false;
    }
    return true;
}

// A saved world opened with the voxel controller, as the game opens it.
struct SavedWorld {
    qel_refptr<scenetest::RecordingEntityControl> entities{new scenetest::RecordingEntityControl()};
    qel_refptr<COstrelController> controller;
    // False, with why set, when the world does not open.
    bool open(const std::string& worldFile, std::string& why)
    {
        // The voxel tree's pools belong to the thread that reads the world.
        rememberMainThread();
        static const int32_t cell[2] = {128, 128};
        controller = new COstrelController(nullptr, entities.get(), nullptr, cell);
        const int opened = controller->loadWorld(fromUtf8(worldFile));
        if (opened == kWorldInfoOk && controller->getStorage())
            return true;
        why = "the saved world does not open: " + std::to_string(opened);
        return false;
    }
};

// The saved world opened with the voxel controller, as the game opens it:
// the type of every voxel of each box (z, then x, then y), read from the
// big segments' files.
std::vector<std::vector<uint32_t>> savedVoxelTypes(const std::string& worldFile, const std::vector<VoxelBox>& boxes,
                                                   std::string& why)
{
    std::vector<std::vector<uint32_t>> types;
    SavedWorld world;
    if (!world.open(worldFile, why))
        return types;
    COstrelController* controller = world.controller.get();
    std::vector<CIVector2> read;
    for (const VoxelBox& box : boxes) {
        std::vector<uint32_t>& out = types.emplace_back();
        for (int z = box.z0; z < box.z1; ++z)
            for (int x = box.x0; x < box.x1; ++x)
                for (int y = box.y0; y < box.y1; ++y) {
                    const CIVector3 voxel(x, y, z);
                    const CIVector2 big = controller->getStorage()->voxelToBigSegment(voxel);
                    if (std::find(read.begin(), read.end(), big) == read.end()) {
                        read.push_back(big);
                        if (!readSavedBigSegment(*controller, big, why))
                            return {};
                    }
                    out.push_back(controller->getVoxel(voxel).getType());
                }
    }
    return types;
}

// The inventory form over the game: its notebook's "Inventory" page with
// the view and filter tabs in their black button look right of the box
// (window x 441..493 from y 98), which the game's view never shows.
bool inventoryFormShown(const RgbImage& image)
{
    const Mean tabs = meanOf(image, 444, 150, 490, 310);
    const Mean box = meanOf(image, 40, 120, 420, 230);
    return tabs.r < 90 && tabs.g < 90 && tabs.b < 110 && std::abs(tabs.r - tabs.b) < 40 &&
           std::max({box.r, box.g, box.b}) > 40;
}

// A cell of the inventory box in window pixels (its centre), and the
// "Equip" button beside the box.
struct WindowPoint {
    int x = 0, y = 0;
};
constexpr WindowPoint kEquipButton{564, 363};

// The selected cell's frame is drawn light green (pulsing between grey and
// green around the icon): its left and right edges are green well above red.
bool cellHighlighted(const RgbImage& image, WindowPoint cell)
{
    const Mean left = meanOf(image, cell.x - 19, cell.y - 12, cell.x - 17, cell.y + 12);
    const Mean right = meanOf(image, cell.x + 17, cell.y - 12, cell.x + 19, cell.y + 12);
    return left.g > left.r + 40 && right.g > right.r + 40;
}

// The item atlas as ImageMagick reads it from the game folder.
const testsupport::MagickPicture& atlasPicture()
{
    static const testsupport::MagickPicture picture =
        testsupport::readMagickPicture(std::string(ORB_GAME_DIR) + "/" + itematlas::kImageName);
    return picture;
}

// The cells of the inventory box (40 window pixels each, the first entry's
// centre at (55, 137)) that show an icon: an item's icon fills its cell; a
// recipe item shows the result's icon in the middle 60 percent over the
// recipe sheet ("RecipeOld").
constexpr int kCellSize = 40, kFirstCellX = 55, kFirstCellY = 137, kCellColumns = 11, kCellRows = 10;

// The colour an icon of the atlas shows over a part of a cell: window
// pixels dx0..dx1, dy0..dy1 from the cell's centre (both ends included),
// the icon filling the cell, or as a recipe's result its middle. Each
// pixel weighs by its cover (a failure when the atlas has no such icon).
itematlas::Rgba iconColour(const char* name, int dx0, int dy0, int dx1, int dy1, bool asResult = false)
{
    const testsupport::MagickPicture& atlas = atlasPicture();
    const int index = itematlas::indexOf(name);
    if (index < 0 || !atlas.valid()) {
        ADD_FAILURE() << "the item atlas has no icon " << name;
        return {};
    }
    const itematlas::Bounds cell = itematlas::bounds(index);
    const double toIcon = double(itematlas::kIconSize) / kCellSize;
    const auto iconAt = [&](double window) {
        const double u = (window + kCellSize / 2.0) * toIcon;
        return asResult ? (u - 0.2 * itematlas::kIconSize) / 0.6 : u;
    };
    double r = 0, g = 0, b = 0, weight = 0;
    for (int y = int(iconAt(dy0)); y < int(std::ceil(iconAt(dy1 + 1))); ++y)
        for (int x = int(iconAt(dx0)); x < int(std::ceil(iconAt(dx1 + 1))); ++x) {
            if (x < 0 || y < 0 || x >= itematlas::kIconSize || y >= itematlas::kIconSize)
                continue;
            const double a = atlas.alpha(cell.minX + x, cell.minY + y) / 255.0;
            r += atlas.at(cell.minX + x, cell.minY + y, 0) * a;
            g += atlas.at(cell.minX + x, cell.minY + y, 1) * a;
            b += atlas.at(cell.minX + x, cell.minY + y, 2) * a;
            weight += a;
        }
    if (weight <= 0)
        return {};
    return {uint8_t(std::lround(r / weight)), uint8_t(std::lround(g / weight)), uint8_t(std::lround(b / weight)), 255};
}

bool near(const Mean& m, itematlas::Rgba c, double tolerance = 36)
{
    return std::abs(m.r - c.r) + std::abs(m.g - c.g) + std::abs(m.b - c.b) < tolerance;
}

// The centres of the box's cells that lie wholly inside the window, row by
// row.
std::vector<WindowPoint> inventoryCells()
{
    std::vector<WindowPoint> cells;
    for (int row = 0; row < kCellRows; ++row)
        for (int column = 0; column < kCellColumns; ++column) {
            const WindowPoint c{kFirstCellX + column * kCellSize, kFirstCellY + row * kCellSize};
            if (c.y + 16 < kH)
                cells.push_back(c);
        }
    return cells;
}
// Where a cell is read: its lower middle, the middle of its top and its
// right side (where the count label over a cell's top left never reaches).
struct CellPart {
    int dx0, dy0, dx1, dy1;
    Mean in(const RgbImage& image, WindowPoint c) const
    {
        return meanOf(image, c.x + dx0, c.y + dy0, c.x + dx1, c.y + dy1);
    }
    itematlas::Rgba of(const char* icon, bool asResult = false) const
    {
        return iconColour(icon, dx0, dy0, dx1, dy1, asResult);
    }
};
constexpr CellPart kLower{-4, 4, 4, 8}, kTop{-4, -13, 4, -11}, kRightSide{8, -2, 12, 2};

struct IconCells {
    std::vector<WindowPoint> items;   // the icon over the whole cell
    std::vector<WindowPoint> recipes; // the icon over the recipe sheet
};
IconCells cellsShowing(const RgbImage& image, const char* iconName)
{
    const itematlas::Rgba lower = kLower.of(iconName), top = kTop.of(iconName);
    const itematlas::Rgba resultLower = kLower.of(iconName, true), sheet = kTop.of("RecipeOld");
    IconCells cells;
    for (const WindowPoint& c : inventoryCells()) {
        if (near(kLower.in(image, c), lower) && near(kTop.in(image, c), top))
            cells.items.push_back(c);
        else if (near(kLower.in(image, c), resultLower) && near(kTop.in(image, c), sheet))
            cells.recipes.push_back(c);
    }
    return cells;
}
// The cells that hold an item of the class, its icon over the whole cell,
// read in its lower middle and at its right side. A shape or a recipe of
// the class shows it smaller, in a frame or over the recipe sheet.
std::vector<WindowPoint> itemCellsOf(const RgbImage& image, const char* iconName)
{
    const itematlas::Rgba lower = kLower.of(iconName), side = kRightSide.of(iconName);
    std::vector<WindowPoint> cells;
    for (const WindowPoint& c : inventoryCells())
        if (near(kLower.in(image, c), lower) && near(kRightSide.in(image, c), side))
            cells.push_back(c);
    return cells;
}
// The "Craft" button beside the box, under "Equip".
constexpr WindowPoint kCraftButton{564, 388};
// The crafted item's class, and its one ingredient (a log of wood makes
// three planks without a crafting station).
constexpr const char* kCraftedClass = "Planks";
constexpr const char* kIngredientClass = "WoodUser";
// The class of the voxels the shovel digs out of the seed world's ground.
constexpr const char* kDugClass = "Dirt";
// Whether a node of the saved player's tree, or one below it, is the record
// of an entity of the class (its "entityclass"): an item in the inventory
// is kept as such a record; the inventory form's selection names a
// recipe's result under another key.
bool holdsEntityOf(CXNode* node, const CQelString& cls, int depth = 0)
{
    if (!node || depth > 64)
        return false;
    if (node->getPropString(CQelString(u"entityclass"), CQelString()) == cls)
        return true;
    for (int i = 0; i < node->getChildCount(); ++i)
        if (holdsEntityOf(node->getChild(i), cls, depth + 1))
            return true;
    return false;
}

// The saved world opened with the voxel controller: the entities stored
// with the blocks around the box (the 3 x 3 x 3 blocks about the block of
// its low corner); -1 when the world or a big segment does not read.
int savedEntitiesAround(const std::string& worldFile, const VoxelBox& box, std::string& why)
{
    SavedWorld world;
    if (!world.open(worldFile, why))
        return -1;
    COstrelController* controller = world.controller.get();
    const CIVector3 centre = controller->voxelToBlock(CIVector3(box.x0, box.y0, box.z0));
    std::vector<CIVector2> read;
    int count = 0;
    for (int x = centre.x - 1; x <= centre.x + 1; ++x)
        for (int z = centre.z - 1; z <= centre.z + 1; ++z) {
            const CIVector2 big = controller->getStorage()->columnToBigSegment(CIVector2(x, z));
            if (std::find(read.begin(), read.end(), big) == read.end()) {
                read.push_back(big);
                if (!readSavedBigSegment(*controller, big, why))
                    return -1;
            }
            for (int y = centre.y - 1; y <= centre.y + 1; ++y)
                if (const COstrelHeightSegment* segment = controller->getHeightSegment(CIVector3(x, y, z)))
                    count += segment->getSavedEntitiesCount();
        }
    return count;
}

// A block of the world: (column x, index in the column, column z).
using GeneratedBlock = std::tuple<int, int, int>;

// The blocks of a saved world that the game generated, read with the voxel
// controller, by the name of their big segment's file; why is set when a
// file does not read.
std::map<std::string, std::set<GeneratedBlock>> savedGeneratedBlocks(const std::string& worldFile, std::string& why)
{
    std::map<std::string, std::set<GeneratedBlock>> blocks;
    SavedWorld world;
    if (!world.open(worldFile, why))
        return blocks;
    COstrelController* controller = world.controller.get();
    for (int bx = -4; bx <= 4; ++bx)
        for (int bz = -4; bz <= 4; ++bz) {
            const CIVector2 big(bx, bz);
            const std::string path = toUtf8(controller->terrainSegmentPath(big));
            if (!fs::exists(path))
                continue;
            std::set<GeneratedBlock>& generated = blocks[fs::path(path).filename().string()];
            if (!readSavedBigSegment(*controller, big, why))
                continue;
            std::vector<CIVector2> columns;
            controller->getStorage()->listColumns(big, columns);
            for (const CIVector2& c : columns)
                for (int by = 0; by < COstrelSegmentData128::kSegmentCount; ++by)
                    if (const COstrelHeightSegment* segment = controller->getHeightSegment(CIVector3(c.x, by, c.y)))
                        if (segment->getGenerated())
                            generated.emplace(c.x, by, c.y);
        }
    return blocks;
}

// The generated blocks listed under a file's name (none when it is not
// listed).
const std::set<GeneratedBlock>& blocksOf(const std::map<std::string, std::set<GeneratedBlock>>& listed,
                                         const std::string& name)
{
    static const std::set<GeneratedBlock> none;
    const auto found = listed.find(name);
    return found == listed.end() ? none : found->second;
}

class E2EGamePlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        configFolder = home.path() + "/c/orbendal/ombry/config";
        fs::create_directories(configFolder);
        // 800 x 600 in a window, the multitexture mode, no music.
        qel_refptr<CEngineData> settings(new CEngineData());
        settings->setScreenWidth(kW);
        settings->setScreenHeight(kH);
        settings->setWindow(true);
        settings->setRenderMode(1);
        settings->setMusic(false);
        if (autoSaveMinutes > 0)
            settings->setAutoSaveInterval(autoSaveMinutes);
        ASSERT_EQ(saveObjectToBinaryFile(fromUtf8(configFolder + "/config.cfg"), settings.get()), 0);
        mapFolder = home.path() + "/u/orbendal/ombry/maps";
    }

    std::unique_ptr<testsupport::BackgroundProgram> start(const std::string& name,
                                                          const std::vector<std::string>& options = {})
    {
        const char* lsan = std::getenv("LSAN_OPTIONS");
        const std::string leakOptions =
            std::string("LSAN_OPTIONS=") + (lsan ? std::string(lsan) + ":" : std::string()) + "detect_leaks=0";
        auto program = std::make_unique<testsupport::BackgroundProgram>(
            [&] {
                std::vector<std::string> args{ORB_SPACE_PROGRAM, "--nojava", "--log-keys", "--configdir", home.path() + "/c",
                                              "--userdatadir", home.path() + "/u"};
                args.insert(args.end(), options.begin(), options.end());
                return args;
            }(),
            spacetest::environmentIn(home.path(), {"LSAN_OPTIONS"}, {leakOptions}), spacetest::programFolder(),
            home.path() + "/" + name + ".log");
        return program;
    }
    // Reads the window until the predicate holds; the image is kept under
    // the name when grabs are kept.
    RgbImage waitFor(testsupport::BackgroundProgram& program, double seconds,
                     const std::function<bool(const RgbImage&)>& accepted, bool& shown, const std::string& name)
    {
        RgbImage image = testsupport::waitForWindow(program.windowId, seconds, accepted, &shown);
        keep(image, name);
        return image;
    }
    // The program's log beside the grabs.
    void keepLog(const std::string& log)
    {
        grabs.keepText(log, "run" + std::to_string(++runs) + ".log");
    }
    void keep(const RgbImage& image, const std::string& name) { grabs.keep(image, name); }
    void holdKey(testsupport::BackgroundProgram& program, const std::string& key)
    {
        ASSERT_TRUE(spacetest::holdKey(program, key)) << key;
    }
    // F2 in the game until the console shows. A frame of the sanitizer
    // build can be longer than the key is held while the world streams in:
    // the key is pressed again when the console has not come.
    bool openConsole(testsupport::BackgroundProgram& program, const std::string& name)
    {
        bool shown = false;
        for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
            holdKey(program, "F2");
            waitFor(program, 8, consoleShown, shown, name + "-console");
        }
        return shown;
    }
    // F2, "whereami" typed into the console, F2 back into the game: the
    // position it logs (the last of the lines that came after the call).
    // The frames in which the client sent the server a held key ("player
    // keys" with any key set; the game runs with "--log-keys").
    static size_t heldKeyFrames(testsupport::BackgroundProgram& program)
    {
        size_t held = 0;
        for (const std::string& line : program.logLines("player keys "))
            held += line.find("player keys 0") == std::string::npos;
        return held;
    }
    Position whereami(testsupport::BackgroundProgram& program, const std::string& name)
    {
        Position at;
        const size_t n = program.logLines(kPositionLine).size() + 1;
        bool shown = openConsole(program, name);
        EXPECT_TRUE(shown) << "F2 does not open the console";
        if (!shown)
            return at;
        // Typed keys can be lost while the world streams in: the line is
        // cleared and typed again when no position comes. A late answer to
        // an earlier try only adds a line; the last one is the position.
        bool logged = false;
        for (int attempt = 0; attempt < 3 && !logged; ++attempt) {
            for (int i = 0; attempt > 0 && i < 12; ++i)
                EXPECT_TRUE(program.send({"key", "BackSpace"}));
            EXPECT_TRUE(program.send({"type", "--delay", "40", "whereami"}));
            EXPECT_TRUE(program.send({"key", "Return"}));
            logged = program.waitForLog(kPositionLine, attempt < 2 ? 12 : 30, n);
        }
        EXPECT_TRUE(logged) << "whereami logged no position";
        const std::vector<std::string> lines = program.logLines(kPositionLine);
        EXPECT_GE(lines.size(), n);
        if (lines.size() >= n) {
            EXPECT_TRUE(parsePosition(lines.back(), at)) << lines.back();
        }
        shown = false;
        for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
            holdKey(program, "F2");
            waitFor(program, 8, gameHudShown, shown, name + "-back");
        }
        EXPECT_TRUE(shown) << "F2 in the console does not go back into the game";
        return at;
    }
    // F2, a line typed into the console and Return, F2 back into the game.
    // The step that needs the line's effect waits for it (the keys that
    // close the console come after the line in the game's input).
    void consoleLine(testsupport::BackgroundProgram& program, const std::string& name, const std::string& line)
    {
        ASSERT_TRUE(openConsole(program, name)) << "F2 does not open the console";
        EXPECT_TRUE(program.send({"type", "--delay", "40", line}));
        EXPECT_TRUE(program.send({"key", "Return"}));
        keep(testsupport::readWindow(program.windowId), name + "-typed");
        bool shown = false;
        for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
            holdKey(program, "F2");
            waitFor(program, 8, gameHudShown, shown, name + "-back");
        }
        EXPECT_TRUE(shown) << "F2 in the console does not go back into the game";
    }
    // Grabs every 2 s (scaled) until two in a row agree (at most 30 grabs):
    // the last.
    RgbImage steadyView(testsupport::BackgroundProgram& program, const std::string& name)
    {
        RgbImage last = testsupport::readWindow(program.windowId);
        for (int i = 0; i < 30; ++i) {
            pauseScaled(2.0);
            RgbImage now = testsupport::readWindow(program.windowId);
            const bool steady = meanDifference(last, now) < 1.0;
            last = std::move(now);
            if (steady)
                break;
        }
        keep(last, name);
        return last;
    }
    // The world is not peaceful: after each stage of the play the player is
    // unhurt, the HUD's health bar full and no hit on the player logged.
    void expectUnhurt(testsupport::BackgroundProgram& program, const std::string& stage)
    {
        bool shown = false;
        waitFor(program, 10, fullHealthShown, shown, stage + "-health");
        EXPECT_TRUE(shown) << "the health bar is not full after " << stage;
        const std::vector<std::string> hits = program.logLines(kPlayerHurtLine);
        EXPECT_TRUE(hits.empty()) << "the player was hurt before the end of " << stage << ": " << hits.front();
    }
    void expectCleanEnd(testsupport::BackgroundProgram& program)
    {
        int status = 0;
        ASSERT_TRUE(program.waitForEnd(120, &status)) << "the program did not end";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::string log = program.log();
        keepLog(log);
        EXPECT_EQ(log.find("QEL_ASSERT"), std::string::npos) << log.substr(log.find("QEL_ASSERT") == std::string::npos ? 0 : log.find("QEL_ASSERT"), 600);
        for (const char* file : {"config.cfg", "game.cfg", "bitmapprecache.cfg"})
            EXPECT_TRUE(fs::exists(configFolder + "/" + file)) << file;
    }

    testsupport::TempFolder home;
    // "AutoSaveInterval" in the settings SetUp writes (0: the default).
    int autoSaveMinutes = 0;
    std::string configFolder;
    std::string mapFolder;
    spacetest::KeptGrabs grabs;
    int runs = 0;
    // Where the first run leaves the player, and its last view.
    Position savedPosition;
    RgbImage firstRunLastView;
    // The voxel boxes the first run dug out, and the ones it placed.
    std::vector<VoxelBox> dugBoxes;
    std::vector<VoxelBox> placedBoxes;
};

} // namespace

// The big segment files of a terrain folder ("segment....ozeterr", no
// backups) with their bytes.
std::map<std::string, std::string> segmentFiles(const std::string& terrain)
{
    std::map<std::string, std::string> files;
    if (fs::is_directory(terrain))
        for (const auto& entry : fs::directory_iterator(terrain)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("segment", 0) == 0 && entry.path().extension() == ".ozeterr") {
                std::ifstream in(entry.path(), std::ios::binary);
                files[name].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
    return files;
}

// The files of a terrain folder whose first backup ("old1") holds exactly
// what they hold. "Close Game" saves twice (to ask about a failure before
// the game ends, then as the session ends): a save that rotated identical
// bytes in would leave such a copy and push the previous version out.
std::vector<std::string> backupsThatCopyTheirFile(const std::string& terrain)
{
    std::vector<std::string> copies;
    if (!fs::is_directory(terrain))
        return copies;
    for (const auto& entry : fs::directory_iterator(terrain)) {
        const fs::path backup = entry.path().string() + "old1";
        if (entry.is_regular_file() && fs::exists(backup) &&
            testsupport::readFile(entry.path().string()) == testsupport::readFile(backup.string()))
            copies.push_back(entry.path().filename().string());
    }
    return copies;
}

TEST_F(E2EGamePlay, ANewWorldFromTheSeedIsPlayedSavedAndLoadedAgain)
{
    testsupport::XDisplayHold hold;
    ASSERT_TRUE(hold.isOpen());
    bool shown = false;
    {
        auto program = start("first");
        ASSERT_TRUE(program->started());
        ASSERT_TRUE(program->findWindow("^Orbendal$", 60));
        EXPECT_TRUE(program->waitForLog("OpenGL Renderer: ", 30));

        // The start screen without a game, its banner over the clouds.
        RgbImage screen = waitFor(*program, 60, spacetest::startScreenShown, shown, "01-start");
        ASSERT_TRUE(shown) << "the start screen never showed";
        EXPECT_TRUE(cloudsShown(screen)) << "the start screen's cloud background is one colour";
        EXPECT_TRUE(bannerStandsOut(screen)) << "the banner does not stand out from the clouds beside it";
        ASSERT_TRUE(program->send({"windowfocus", "--sync", program->windowId}));

        // "Create World" opens the seed form; a typed map name replaces the
        // proposal. Peaceful stays unticked: the world's monsters may take the
        // player as a target, and the safe start keeps them away.
        ASSERT_TRUE(program->clickAt(146, 262));
        waitFor(*program, 10, spacetest::seedFormShown, shown, "02-seedform");
        ASSERT_TRUE(shown) << "the seed form does not show after a click on \"Create World\"";
        ASSERT_TRUE(program->clickAt(200, 197));
        ASSERT_TRUE(program->send({"key", "End"}));
        for (int i = 0; i < 12; ++i)
            ASSERT_TRUE(program->send({"key", "BackSpace"}));
        ASSERT_TRUE(program->send({"type", "--delay", "60", "E2E World"}));
        ASSERT_TRUE(program->clickAt(633, 437));

        // The copy and the start show the loading page.
        EXPECT_TRUE(program->waitForLog("searchPredefined found:", 20));
        waitFor(*program, 120, loadingPageShown, shown, "03-loading");
        EXPECT_TRUE(shown) << "no grab showed the loading page";
        // While the start's area is made the "StartUp: " page stands at
        // 40 % and its text line follows the controller's work: two grabs
        // of that page show different lines (the grabs go on until the page
        // goes). The phases before it (the generation's levels, saving and
        // the landscape mesh) have bars of their own; the start-up page is
        // the last page, and its grabs are those whose line starts as the
        // last one's.
        {
            struct Grab {
                double bar;
                std::string start;
                std::string line;
            };
            std::vector<Grab> grabs;
            RgbImage last = testsupport::waitForWindow(
                program->windowId, 400,
                [&](const RgbImage& image) {
                    if (!loadingPanelShown(image))
                        return true;
                    Grab grab{loadingBarShare(image), loadingDetailStart(image), loadingDetailLine(image)};
                    if (grabs.empty() || grab.bar != grabs.back().bar || grab.line != grabs.back().line)
                        grabs.push_back(std::move(grab));
                    return false;
                },
                &shown);
            ASSERT_FALSE(grabs.empty()) << "no grab showed the loading page's bar";
            std::string seen;
            std::vector<std::string> lines;
            bool pastForty = false;
            for (const Grab& grab : grabs) {
                const bool startUp = grab.start == grabs.back().start;
                seen += " " + std::to_string(grab.bar) + (startUp ? "*" : "");
                if (!startUp)
                    continue;
                pastForty = pastForty || grab.bar > 0.41;
                if (std::abs(grab.bar - 0.4) <= 0.01 && std::find(lines.begin(), lines.end(), grab.line) == lines.end())
                    lines.push_back(grab.line);
            }
            EXPECT_NEAR(grabs.back().bar, 0.4, 0.01) << "the last loading page is not the 40 % start-up page; bars seen"
                                                     << " (* the start-up page's):" << seen;
            EXPECT_GE(lines.size(), 2u) << "the 40 % page's text line stood still during the start-up (" << lines.size()
                                        << " seen); bars seen (* the start-up page's):" << seen;
            EXPECT_FALSE(pastForty) << "the start-up page's bar went past 40 %; bars seen (* the start-up page's):"
                                    << seen;
            keep(last, "03b-loaded");
        }

        // The game runs: its HUD shows the start page.
        RgbImage game = waitFor(*program, 400, gameHudShown, shown, "04-game");
        ASSERT_TRUE(shown) << "the game's HUD never showed";
        EXPECT_TRUE(skyShown(game)) << "the game's view shows no sky";
        // The terrain shows under the sky, and the HUD's bar at the bottom.
        std::string why;
        game = waitFor(
            *program, 60, [](const RgbImage& image) { return gameHudShown(image) && groundShown(image); }, shown,
            "04-ground");
        groundShown(game, &why);
        EXPECT_TRUE(shown) << "the ground half of the view shows no terrain: " << why;
        // (The HUD fades in after the start.)
        waitFor(*program, 20, quickSlotBarShown, shown, "04-quickslots");
        EXPECT_TRUE(shown) << "the quick-slot bar does not show at the bottom";
        EXPECT_TRUE(fs::exists(mapFolder + "/" + kWorld + ".ozemap"));
        expectUnhurt(*program, "04f-started");

        // Walk: the forward key held for 2 s and for at least 30 frames that
        // send it (a loaded machine draws fewer frames in 2 s) moves the
        // player (the position "whereami" logs) more than kWalked units, and
        // the view changes in a good part of its pixels (see
        // kWalkViewChanged).
        const Position start = whereami(*program, "04a-whereami");
        const RgbImage before = testsupport::readWindow(program->windowId);
        const size_t framesBefore = heldKeyFrames(*program);
        ASSERT_TRUE(program->send({"keydown", "w"}));
        const auto walkStart = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - walkStart < std::chrono::seconds(60) &&
               (std::chrono::steady_clock::now() - walkStart < std::chrono::seconds(2) ||
                heldKeyFrames(*program) < framesBefore + 30))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(program->send({"keyup", "w"}));
        EXPECT_GE(heldKeyFrames(*program), framesBefore + 30) << "the game sent the forward key in too few frames";
        const RgbImage walked = waitFor(
            *program, 20, [&](const RgbImage& image) { return changedShare(before, image) > kWalkViewChanged; },
            shown, "04b-walked");
        testsupport::reportMeasure("walk view change", changedShare(before, walked), kWalkViewChanged);
        EXPECT_TRUE(shown) << "walking changed only " << changedShare(before, walked) << " of the view";
        const Position walkedTo = whereami(*program, "04b-whereami");
        EXPECT_GT(testsupport::reportMeasure("walk distance", distance(start, walkedTo), kWalked), kWalked)
            << "the forward key did not move the player: from " << start.x << "," << start.y << "," << start.z
            << " to " << walkedTo.x << "," << walkedTo.y << "," << walkedTo.z;
        expectUnhurt(*program, "04g-walk");
        // Dig: the player's view turned down with the mouse, the shovel
        // (quick slot 2) held on the primary button. The server logs the
        // dug voxel box, and the centre of the view changes (the player
        // stands in the hole). See the design notes for what the view shows
        // while the player looks down.
        {
            for (int i = 0; i < 6; ++i) {
                EXPECT_TRUE(program->send({"mousemove_relative", "--", "0", "40"}));
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
            }
            holdKey(*program, "2");
            const RgbImage turned = steadyView(*program, "05a-turned");
            const size_t edits = program->logLines(kEditLine).size();
            {
                testsupport::HeldButton dig(1);
                EXPECT_TRUE(program->waitForLog(kEditLine, 30, edits + 1)) << "holding the shovel dug nothing";
                pauseScaled(1.0);
            }
            const RgbImage dug = waitFor(
                *program, 20, [&](const RgbImage& image) { return centreChangedShare(turned, image) > 0.2; },
                shown, "05b-dug");
            testsupport::reportMeasure("dig centre change", centreChangedShare(turned, dug), 0.2);
            EXPECT_TRUE(shown) << "digging changed only " << centreChangedShare(turned, dug) << " of the centre";
            const std::vector<std::string> lines = program->logLines(kEditLine);
            ASSERT_GT(lines.size(), edits);
            for (size_t i = edits; i < lines.size(); ++i) {
                VoxelBox box;
                EXPECT_TRUE(parseEditedBox(lines[i], box)) << lines[i];
                dugBoxes.push_back(box);
            }
            expectUnhurt(*program, "05h-dig");
        }

        // Place: the inventory opened with Tab, the dug dirt selected with
        // the game's own cursor and held with "Equip", the inventory closed,
        // its size stepped down with the secondary button and the primary
        // button pressed (a held block places with item command 0). The
        // server logs the edited box, and the centre of the view changes
        // (the voxels fill a part of the hole: 1.7 to 20 % of the centre, the
        // least where the player looks into the hole from its rim and the
        // new voxels lie in its shadow; a steady view changes in none).
        {
            const RgbImage shovelHeld = testsupport::readWindow(program->windowId);
            holdKey(*program, "Tab");
            const RgbImage inventory = waitFor(
                *program, 20,
                [](const RgbImage& image) {
                    return inventoryFormShown(image) && !itemCellsOf(image, kDugClass).empty();
                },
                shown, "05c-inventory");
            ASSERT_TRUE(inventoryFormShown(inventory)) << "Tab does not open the inventory form";
            // The dirt's cell, found by its icon: the entries stand in the
            // order they came into the inventory, which is not the same in
            // every run (under load the shovel can come before the dirt).
            const std::vector<WindowPoint> dirtCells = itemCellsOf(inventory, kDugClass);
            ASSERT_FALSE(dirtCells.empty()) << "the inventory form shows no dug dirt";
            const WindowPoint dirtCell = dirtCells.front();
            EXPECT_TRUE(clickWithGameCursor(*program, dirtCell.x, dirtCell.y)) 
                << "the game did not take a move of the pointer";
            waitFor(
                *program, 10, [&](const RgbImage& image) { return cellHighlighted(image, dirtCell); }, shown,
                "05d-dirt-selected");
            EXPECT_TRUE(shown) << "a click on the dirt's cell does not select it";
            EXPECT_TRUE(clickWithGameCursor(*program, kEquipButton.x, kEquipButton.y)) 
                << "the game did not take a move of the pointer";
            pauseScaled(1.0);
            holdKey(*program, "Tab");
            waitFor(*program, 20, gameHudShown, shown, "05e-inventory-closed");
            ASSERT_TRUE(shown) << "Tab does not close the inventory form";
            // The HUD's held line names the dirt now ("4x4x4 - Dirt").
            const RgbImage dirtHeld = waitFor(
                *program, 10,
                [&](const RgbImage& image) { return heldLineChange(shovelHeld, image) > kHeldLineChanged; }, shown,
                "05e-dirt-held");
            testsupport::reportMeasure("held line change (dirt)", heldLineChange(shovelHeld, dirtHeld),
                                       kHeldLineChanged);
            ASSERT_TRUE(shown) << "\"Equip\" did not put the dirt into the hand: the HUD's held line still shows "
                                  "the shovel ("
                               << heldLineChange(shovelHeld, dirtHeld) << " pixels changed)";
            // The held dirt is less than the shovel's 4 x 4 x 4 voxels: one
            // press of the secondary button steps the size to 2 x 2 x 1,
            // which the held line shows.
            {
                testsupport::HeldButton size(3);
                pauseScaled(0.6);
            }
            const RgbImage stepped = waitFor(
                *program, 10,
                [&](const RgbImage& image) { return heldLineChange(dirtHeld, image) > kHeldLineChanged; }, shown,
                "05e-size-stepped");
            testsupport::reportMeasure("held line change (size)", heldLineChange(dirtHeld, stepped),
                                       kHeldLineChanged);
            ASSERT_TRUE(shown) << "the secondary button did not step the held dirt's size ("
                               << heldLineChange(dirtHeld, stepped) << " pixels of the held line changed)";
            const RgbImage hole = steadyView(*program, "05f-hole");
            // The noise of the centre between two still frames. The placed
            // dirt is dark in a dark hole, so a pixel counts as changed from
            // a summed difference of 24; the bound follows the noise.
            pauseScaled(1.0);
            const double stillNoise =
                centreChangedShare(hole, testsupport::readWindow(program->windowId), kPlaceChange);
            const size_t edits = program->logLines(kEditLine).size();
            // Three presses, one 2 x 2 x 1 block each. A block places once
            // per press, and the game reads the buttons once a frame: each
            // press is held, and released for 0.8 s, longer than a frame.
            for (int press = 0; press < 3; ++press) {
                {
                    testsupport::HeldButton place(1);
                    pauseScaled(0.4);
                    EXPECT_TRUE(program->waitForLog(kEditLine, 30, edits + press + 1))
                        << "press " << press << " of the held dirt placed nothing";
                }
                pauseScaled(0.8);
            }
            const double placedShare = std::max(0.02, 5.0 * stillNoise);
            const RgbImage placed = waitFor(
                *program, 20,
                [&](const RgbImage& image) { return centreChangedShare(hole, image, kPlaceChange) > placedShare; },
                shown, "05g-placed");
            testsupport::reportMeasure("place centre change", centreChangedShare(hole, placed, kPlaceChange),
                                       placedShare);
            EXPECT_TRUE(shown) << "placing changed only " << centreChangedShare(hole, placed, kPlaceChange)
                               << " of the centre (two still frames: " << stillNoise << ")";
            const std::vector<std::string> lines = program->logLines(kEditLine);
            ASSERT_GT(lines.size(), edits);
            for (size_t i = edits; i < lines.size(); ++i) {
                VoxelBox box;
                EXPECT_TRUE(parseEditedBox(lines[i], box)) << lines[i];
                // The size the HUD showed.
                EXPECT_EQ(std::to_string(box.x1 - box.x0) + "x" + std::to_string(box.y1 - box.y0) + "x" +
                              std::to_string(box.z1 - box.z0),
                          "2x2x1")
                    << lines[i];
                placedBoxes.push_back(box);
            }
            expectUnhurt(*program, "05i-place");
        }

        // Craft: a log of wood given through the console ("additem", as in
        // any game), the inventory opened with Tab, the planks' recipe
        // selected with the game's cursor and "Craft" clicked once. The
        // planks then show in a cell of their own in their icon's colour.
        {
            consoleLine(*program, "06a-additem", "additem('" + std::string(kIngredientClass) + "', 1)");
            holdKey(*program, "Tab");
            RgbImage inventory = waitFor(
                *program, 20,
                [](const RgbImage& image) {
                    return inventoryFormShown(image) && !cellsShowing(image, kCraftedClass).recipes.empty() &&
                           !cellsShowing(image, kIngredientClass).items.empty();
                },
                shown, "06b-inventory");
            ASSERT_FALSE(cellsShowing(inventory, kCraftedClass).recipes.empty())
                << "the inventory form shows no planks' recipe";
            EXPECT_FALSE(cellsShowing(inventory, kIngredientClass).items.empty())
                << "\"additem\" put no wood into the inventory";
            const IconCells before = cellsShowing(inventory, kCraftedClass);
            const WindowPoint recipe = before.recipes.front();
            EXPECT_TRUE(clickWithGameCursor(*program, recipe.x, recipe.y)) 
                << "the game did not take a move of the pointer";
            waitFor(
                *program, 10, [&](const RgbImage& image) { return cellHighlighted(image, recipe); }, shown,
                "06c-recipe-selected");
            EXPECT_TRUE(shown) << "a click on the planks' recipe does not select it";
            // The planks take a cell of their own; the one log of wood is used.
            EXPECT_TRUE(clickWithGameCursor(*program, kCraftButton.x, kCraftButton.y)) 
                << "the game did not take a move of the pointer";
            const RgbImage crafted = waitFor(
                *program, 10,
                [&](const RgbImage& image) {
                    return cellsShowing(image, kCraftedClass).items.size() > before.items.size() &&
                           cellsShowing(image, kIngredientClass).items.empty();
                },
                shown, "06d-crafted");
            EXPECT_GT(cellsShowing(crafted, kCraftedClass).items.size(), before.items.size())
                << "\"Craft\" shows no planks in the inventory";
            EXPECT_TRUE(cellsShowing(crafted, kIngredientClass).items.empty()) << "\"Craft\" used no wood";
            holdKey(*program, "Tab");
            waitFor(*program, 20, gameHudShown, shown, "06e-inventory-closed");
            ASSERT_TRUE(shown) << "Tab does not close the inventory form";
            expectUnhurt(*program, "06f-craft");
        }

        // The view the player leaves the game with, once the player stands
        // and the blocks around have streamed in.
        steadyView(*program, "04c-standing");
        savedPosition = whereami(*program, "04d-whereami");
        EXPECT_GT(distance(start, savedPosition), 1.0) << "the player did not walk";

        // The screenshot key writes the drawn frame at the window's size,
        // as the X grab shows it.
        holdKey(*program, "F5");
        EXPECT_TRUE(program->waitForLog("Screenshot saved: ", 30)) << "the screenshot key wrote nothing";
        const std::string shot = home.path() + "/u/orbendal/ombry/screenshots/screenshot0.jpg";
        const testsupport::MagickPicture picture = testsupport::readMagickPicture(shot);
        ASSERT_TRUE(picture.valid()) << shot << " does not decode";
        EXPECT_EQ(picture.width, kW);
        EXPECT_EQ(picture.height, kH);
        if (picture.width == kW && picture.height == kH) {
            RgbImage decoded;
            decoded.width = kW;
            decoded.height = kH;
            decoded.rgb.resize(size_t(kW) * kH * 3);
            for (size_t i = 0; i < size_t(kW) * kH; ++i)
                for (size_t c = 0; c < 3; ++c)
                    decoded.rgb[i * 3 + c] = uint8_t(picture.rgba[i * 4 + c]);
            const RgbImage now = testsupport::readWindow(program->windowId);
            EXPECT_LT(testsupport::reportMeasure("screenshot against window", meanDifference(decoded, now), 6.0), 6.0)
                << "the screenshot is not what the window shows";
        }

        expectUnhurt(*program, "06g-screenshot");

        // Escape held in the game brings up the start screen with "Resume"
        // and "Close Game" (and stays there while the key is still down);
        // "Resume" goes back into the game.
        holdKey(*program, "Escape");
        waitFor(*program, 20, spacetest::startScreenWithGame, shown, "04-menu-by-escape");
        ASSERT_TRUE(shown) << "Escape in the game does not show the start screen with the game's buttons";
        pauseScaled(1.0);
        const RgbImage menu = testsupport::readWindow(program->windowId);
        keep(menu, "04-menu-after-escape");
        EXPECT_FALSE(gameHudShown(menu)) << "the held Escape led back into the game";
        const spacetest::Box resume = spacetest::buttonBox(50, 380);
        ASSERT_TRUE(program->clickAt((resume.x0 + resume.x1) / 2, (resume.y0 + resume.y1) / 2));
        waitFor(*program, 20, gameHudShown, shown, "04-resumed");
        ASSERT_TRUE(shown) << "\"Resume\" does not go back into the game";
        // The view the game is left with (the pointer's moves in the menus
        // can turn the player's look on the way back into the game).
        firstRunLastView = steadyView(*program, "04e-last-view");

        // F2 opens the console over the game, Escape there shows the start
        // screen with "Resume" and "Close Game".
        ASSERT_TRUE(openConsole(*program, "05")) << "F2 in the game does not open the console";
        holdKey(*program, "Escape");
        waitFor(
            *program, 20, [](const RgbImage& image) { return spacetest::startScreenLook(image, true, 380); }, shown,
            "06-menu-with-game");
        ASSERT_TRUE(shown) << "Escape in the console does not show the start screen with the game's buttons";

        // "Close Game" saves the world and ends the game: its buttons go.
        const spacetest::Box closeGame = spacetest::buttonBox(50, 420);
        ASSERT_TRUE(program->clickAt((closeGame.x0 + closeGame.x1) / 2, (closeGame.y0 + closeGame.y1) / 2));
        EXPECT_TRUE(program->waitForLog("writeAllSegments finished", 120));
        waitFor(*program, 60, spacetest::startScreenShown, shown, "07-closed-game");
        EXPECT_TRUE(shown) << "after \"Close Game\" the start screen still shows the game's buttons";

        // "Close" ends the program.
        const spacetest::Box close = spacetest::buttonBox(50, 500);
        ASSERT_TRUE(program->clickAt((close.x0 + close.x1) / 2, (close.y0 + close.y1) / 2));
        expectCleanEnd(*program);
    }
    const std::string terrain = mapFolder + "/" + kWorld + ".ozemap_ozeterrain";
    EXPECT_TRUE(fs::exists(terrain + "/player.xqel"));
    EXPECT_EQ(backupsThatCopyTheirFile(terrain), std::vector<std::string>()) << "after the first session";
    // The saved player is the game's binary node document (not XML text:
    // see the design notes): it reads back as one, and an entity record in
    // it is of the crafted planks' class.
    {
        qel_refptr<CXQelDocument> player(new CXQelDocument());
        EXPECT_EQ(player->loadFromFile(fromUtf8(terrain + "/player.xqel")), 0) << "the saved player does not read";
        EXPECT_TRUE(holdsEntityOf(player->getRoot(), fromUtf8(kCraftedClass))) << "the saved player holds no planks";
    }
    size_t segments = 0;
    if (fs::is_directory(terrain))
        for (const auto& entry : fs::directory_iterator(terrain))
            segments += entry.path().filename().string() != "player.xqel";
    EXPECT_GT(segments, 0u);
    // On disk: the seed world holds the columns' generation records and
    // hardly any voxels; the first session generates the voxels of the
    // blocks it meshes but stores only the cubes its edits reached (the
    // blocks stay "to be generated"; E2EWorldFiles checks the sizes). A big
    // segment the session did not change keeps the seed's file.
    const std::map<std::string, std::string> seed =
        segmentFiles(spacetest::programFolder() + "/ombry/seeds/start.ozemap_ozeterrain");
    const std::map<std::string, std::string> firstSave = segmentFiles(terrain);
    ASSERT_FALSE(seed.empty());
    size_t kept = 0;
    for (const auto& [name, bytes] : firstSave) {
        const auto from = seed.find(name);
        const size_t before = from == seed.end() ? 0 : from->second.size();
        kept += from != seed.end() && from->second == bytes;
        std::printf("segment %s: seed %zu bytes, after the first session %zu\n", name.c_str(), before, bytes.size());
    }
    EXPECT_GT(kept, 0u) << "every big segment was rewritten";
    // The blocks it generated, to tell them from those the second session
    // generates.
    std::map<std::string, std::set<GeneratedBlock>> firstGenerated;
    {
        std::string why;
        firstGenerated = savedGeneratedBlocks(mapFolder + "/" + kWorld + ".ozemap", why);
        EXPECT_TRUE(why.empty()) << why;
    }

    // The saved world, opened with the voxel controller, holds air where
    // the player dug (apart from what the placed voxels filled again), and
    // material in every placed voxel.
    const auto placedAt = [&](int x, int y, int z) {
        for (const VoxelBox& p : placedBoxes)
            if (x >= p.x0 && x < p.x1 && y >= p.y0 && y < p.y1 && z >= p.z0 && z < p.z1)
                return true;
        return false;
    };
    std::vector<VoxelBox> boxes = dugBoxes;
    boxes.insert(boxes.end(), placedBoxes.begin(), placedBoxes.end());
    const auto expectSavedBoxes = [&](const char* save) {
        std::string why;
        const std::vector<std::vector<uint32_t>> saved =
            savedVoxelTypes(mapFolder + "/" + kWorld + ".ozemap", boxes, why);
        ASSERT_EQ(saved.size(), boxes.size()) << save << ": " << why;
        for (size_t b = 0; b < boxes.size(); ++b) {
            const VoxelBox& box = boxes[b];
            const bool dug = b < dugBoxes.size();
            size_t i = 0, wrong = 0;
            for (int z = box.z0; z < box.z1; ++z)
                for (int x = box.x0; x < box.x1; ++x)
                    for (int y = box.y0; y < box.y1; ++y, ++i)
                        wrong += dug ? saved[b][i] != 0u && !placedAt(x, y, z) : saved[b][i] == 0u;
            EXPECT_EQ(wrong, 0u) << (dug ? "a dug box holds material" : "a placed box holds air") << " after the "
                                 << save << ": (" << box.x0 << ", " << box.y0 << ", " << box.z0 << ")";
        }
    };
    expectSavedBoxes("first save");
    // The entities the first run stored around the dug boxes (the plant
    // beside the first among them), for the check after the second save.
    std::vector<int> firstSaveEntities;
    for (const VoxelBox& box : dugBoxes) {
        std::string why;
        firstSaveEntities.push_back(savedEntitiesAround(mapFolder + "/" + kWorld + ".ozemap", box, why));
        EXPECT_GT(firstSaveEntities.back(), 0) << "no entity stored around a dug box " << why;
    }

    // A second run lists the world under "Load World" and loads it.
    {
        auto program = start("second");
        ASSERT_TRUE(program->started());
        ASSERT_TRUE(program->findWindow("^Orbendal$", 60));
        waitFor(*program, 60, spacetest::startScreenShown, shown, "11-start");
        ASSERT_TRUE(shown) << "the start screen never showed in the second run";
        ASSERT_TRUE(program->send({"windowfocus", "--sync", program->windowId}));
        const spacetest::Box loadWorld = spacetest::buttonBox(50, 340);
        ASSERT_TRUE(program->clickAt((loadWorld.x0 + loadWorld.x1) / 2, (loadWorld.y0 + loadWorld.y1) / 2));
        // The form's list (desktop 150, 244 on) has the world as its only
        // line; then Load.
        waitFor(*program, 10, spacetest::seedFormShown, shown, "12-loadform");
        ASSERT_TRUE(shown) << "the world list does not show after a click on \"Load World\"";
        ASSERT_TRUE(program->clickAt(win(200), win(252)));
        // The world's preview, written when its game ended, fills the
        // form's picture box with the view of the game.
        EXPECT_TRUE(fs::exists(mapFolder + "/" + kWorld + ".ozemap_1.jpg")) << "no preview was written";
        const RgbImage listed = waitFor(*program, 10, previewShown, shown, "12-preview");
        EXPECT_TRUE(shown) << "the world's preview does not show in the form";
        ASSERT_TRUE(program->clickAt(win(754), win(524)));
        waitFor(*program, 400, gameHudShown, shown, "13-loaded");
        ASSERT_TRUE(shown) << "the loaded world's game never showed";
        EXPECT_EQ(testsupport::countOf(program->log(), "searchPredefined"), 0u) << "a load makes no new world";
        // The player stands where it was saved and sees what the first run
        // left: the dug hole and the plant beside it (while the blocks
        // around were drawn at their coarse levels, neither showed: 20-22
        // per channel against 4 then; two grabs of one standing view differ
        // by about 1). Since the sky hands the final stage its daylight gain
        // the picture is about twice as bright and so are its differences:
        // 6.4-8.2 per channel over four runs on a loaded machine, still far
        // from a view of other blocks.
        const RgbImage loadedView = steadyView(*program, "13-loaded-view");
        const double apart = viewDifference(loadedView, firstRunLastView);
        testsupport::reportMeasure("loaded view against the last one", apart, 12.0);
        EXPECT_LT(apart, 12.0) << "the loaded world's view is not the one the game was left with";
        // (The body may settle by a centimetre or two onto the ground it
        // stands on once the loaded world's physics runs; a start anywhere
        // else would be metres away.)
        const Position at = whereami(*program, "14-whereami");
        EXPECT_LT(testsupport::reportMeasure("loaded position from the saved one", distance(at, savedPosition), 0.05),
                  0.05)
            << "loaded at " << at.x << "," << at.y << "," << at.z << ", saved at " << savedPosition.x << ","
            << savedPosition.y << "," << savedPosition.z;
        // Closing the window saves the game again and ends the program.

        ASSERT_TRUE(testsupport::sendWindowClose(hold.display(), program->window));
        expectCleanEnd(*program);
    }
    // A session without edits leaves the segments as they were, give or
    // take the entities that moved (their records live in the segments) and
    // the blocks it generated that the first had not reached: a loaded game
    // goes on generating the blocks around the player, and how far the first
    // got before "Close Game" depends on the machine's load. No block the
    // first session generated is lost.
    {
        const std::map<std::string, std::string> secondSave = segmentFiles(terrain);
        std::string why;
        const auto secondGenerated = savedGeneratedBlocks(mapFolder + "/" + kWorld + ".ozemap", why);
        EXPECT_TRUE(why.empty()) << why;
        size_t same = 0;
        for (const auto& [name, bytes] : secondSave) {
            const auto first = firstSave.find(name);
            const size_t before = first == firstSave.end() ? 0 : first->second.size();
            same += first != firstSave.end() && first->second == bytes;
            EXPECT_TRUE(secondGenerated.count(name)) << name << " was not read";
            const std::set<GeneratedBlock>& was = blocksOf(firstGenerated, name);
            const std::set<GeneratedBlock>& now = blocksOf(secondGenerated, name);
            size_t added = 0;
            for (const GeneratedBlock& b : now)
                added += !was.count(b);
            size_t lost = 0;
            for (const GeneratedBlock& b : was)
                lost += !now.count(b);
            std::printf("segment %s: after the first session %zu bytes, after the second %zu; %zu blocks generated, "
                        "%zu of them by the second session\n",
                        name.c_str(), before, bytes.size(), now.size(), added);
            EXPECT_EQ(lost, 0u) << name << ": blocks the first session generated are no longer stored as generated";
            if (first != firstSave.end() && added == 0) {
                EXPECT_LE(bytes.size(), before + before / 50 + 4096) << name << " grew without an edit";
            }
        }
        std::printf("segments the second session left byte for byte: %zu of %zu\n", same, secondSave.size());
    }
    // Nothing was lost by the load and the second save: the boxes hold what
    // the first save held, and the entities stored around the dug boxes are
    // as many as the first save stored (none lost, none made twice).
    EXPECT_EQ(backupsThatCopyTheirFile(terrain), std::vector<std::string>()) << "after the second session";
    expectSavedBoxes("second save");
    for (size_t i = 0; i < dugBoxes.size() && i < firstSaveEntities.size(); ++i) {
        std::string why;
        EXPECT_EQ(savedEntitiesAround(mapFolder + "/" + kWorld + ".ozemap", dugBoxes[i], why), firstSaveEntities[i])
            << "the entities around a dug box changed across the load and the second save " << why;
    }
}

// A save stores only what changed. The seed world is played without an
// edit (the turning random walk) for two minutes of game time with the
// autosave every minute, then closing the window saves it again: every file of the
// world's folder is the one the seed shipped, byte for byte, but the player
// file, the save's record ("save.generation") and the big segments in which
// an entity (a creature) moved, which hold the seed's bytes but for their
// entity records. A second world is dug into with the shovel: only the big
// segments of the dug boxes (and their far view's files) change, by the
// cubes of 32 voxels the digs reached.
namespace {

// A big segment file's stream (inflated), empty when it does not inflate.
std::string inflatedSegment(const std::string& bytes)
{
    qel_refptr<CMemoryStream> file(new CMemoryStream(const_cast<char*>(bytes.data()), int(bytes.size()), false));
    qel_refptr<CZipMemoryStream> zip(CZipMemoryStream::createInflateStream(file.get()));
    std::string out;
    char piece[65536];
    for (int n; (n = zip->read(piece, int(sizeof piece))) > 0;)
        out.append(piece, size_t(n));
    zip->endInflate();
    return out;
}

// The stream of a big segment file without the saved entity records of its
// height segments (their counts stay out too), read by the stored form's
// layout: magic and version, 64 column records of 16 height-segment records
// (flags, state, int32 count, count x (int32, 9 floats, uint32 n, n bytes)),
// four int32 heights, uint32 n and n bytes, the object count, uint32 n and
// n bytes; then the circuits and the octree as they are. entities counts the
// records; empty when the stream breaks the layout.
std::string withoutEntities(const std::string& stream, size_t* entities = nullptr)
{
    std::string out;
    size_t at = 0;
    const auto take = [&](size_t n, bool keep) {
        if (at + n > stream.size())
            return false;
        if (keep)
            out.append(stream, at, n);
        at += n;
        return true;
    };
    const auto u32 = [&](size_t from) { return qel_le::get<uint32_t>(reinterpret_cast<const uint8_t*>(stream.data()) + from); };
    if (!take(8, true))
        return {};
    for (int column = 0; column < 64; ++column) {
        for (int segment = 0; segment < 16; ++segment) {
            if (!take(2, true) || at + 4 > stream.size())
                return {};
            const uint32_t count = u32(at);
            take(4, false);
            for (uint32_t e = 0; e < count; ++e) {
                if (at + 44 > stream.size() || !take(44 + u32(at + 40), false))
                    return {};
                if (entities)
                    ++*entities;
            }
        }
        if (at + 20 > stream.size() || !take(20 + u32(at + 16), true))
            return {};
        if (at + 8 > stream.size() || !take(8 + u32(at + 4), true))
            return {};
    }
    take(stream.size() - at, true);
    return out;
}

// The files of a world's terrain folder with their bytes.
std::map<std::string, std::string> folderFiles(const std::string& folder)
{
    std::map<std::string, std::string> files;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file())
                files[entry.path().filename().string()] = testsupport::readFile(entry.path().string());
    return files;
}

class E2EWorldFiles : public E2EGamePlay {
protected:
    // The autosave every game minute.
    E2EWorldFiles() { autoSaveMinutes = 1; }

    // The terrain folder of the world "Create World" made (the only one).
    std::string terrainFolder() const
    {
        if (fs::is_directory(mapFolder))
            for (const auto& entry : fs::directory_iterator(mapFolder))
                if (entry.path().string().ends_with(".ozemap_ozeterrain"))
                    return entry.path().string();
        return {};
    }
    // Escape, "Close Game" (which saves), "Close"; the program ends cleanly.
    void closeGame(testsupport::BackgroundProgram& program)
    {
        bool shown = false;
        const size_t saves = program.logLines("writeAllSegments finished").size();
        holdKey(program, "Escape");
        waitFor(program, 30, spacetest::startScreenWithGame, shown, "menu");
        ASSERT_TRUE(shown) << "Escape in the game does not show the start screen with the game's buttons";
        const spacetest::Box closeGame = spacetest::buttonBox(50, 420);
        ASSERT_TRUE(program.clickAt((closeGame.x0 + closeGame.x1) / 2, (closeGame.y0 + closeGame.y1) / 2));
        EXPECT_TRUE(program.waitForLog("writeAllSegments finished", 180, saves + 1));
        waitFor(program, 120, spacetest::startScreenShown, shown, "closed-game");
        EXPECT_TRUE(shown) << "after \"Close Game\" the start screen still shows the game's buttons";
        const spacetest::Box close = spacetest::buttonBox(50, 500);
        ASSERT_TRUE(program.clickAt((close.x0 + close.x1) / 2, (close.y0 + close.y1) / 2));
        expectCleanEnd(program);
    }
    // Every file of the played world against the seed's: the player file
    // and the save's record aside, each is the seed's, byte for byte, or (a
    // file named in changed) differs from it in at most maxGrowth bytes (a
    // big segment) or grows by at most maxFarGrowth (its far view's files).
    // No backup is left beside a file the seed's bytes. Prints what differs
    // (for a big segment, whether only its entity records do).
    void expectSeedFiles(const std::string& terrain, const std::set<std::string>& changed, long maxGrowth,
                         long maxFarGrowth = 0)
    {
        const std::map<std::string, std::string> seed =
            folderFiles(spacetest::programFolder() + "/ombry/seeds/start.ozemap_ozeterrain");
        const std::map<std::string, std::string> saved = folderFiles(terrain);
        ASSERT_FALSE(seed.empty());
        size_t same = 0;
        for (const auto& [name, bytes] : seed) {
            if (name == "player.xqel" || name == "save.generation")
                continue;
            const auto found = saved.find(name);
            ASSERT_NE(found, saved.end()) << name << " is missing";
            const std::string& now = found->second;
            if (now == bytes) {
                ++same;
                EXPECT_EQ(saved.count(name + "old1"), 0u) << name << " keeps the seed's bytes beside a backup";
                continue;
            }
            const long grown = long(now.size()) - long(bytes.size());
            std::printf("%s: seed %zu bytes, saved %zu (%+ld)\n", name.c_str(), bytes.size(), now.size(), grown);
            if (changed.count(name)) {
                EXPECT_LE(grown, name.starts_with("segment") ? maxGrowth : maxFarGrowth)
                    << name << " grew by more than the edits";
                continue;
            }
            ADD_FAILURE() << name << " changed without an edit";
            if (!name.starts_with("segment"))
                continue;
            size_t seedEntities = 0, savedEntities = 0;
            const std::string before = withoutEntities(inflatedSegment(bytes), &seedEntities);
            const std::string after = withoutEntities(inflatedSegment(now), &savedEntities);
            std::printf("%s: %s but for its entity records (%zu in the seed, %zu saved)\n", name.c_str(),
                        !before.empty() && before == after ? "the same" : "not the same", seedEntities,
                        savedEntities);
        }
        std::printf("files left byte for byte as the seed shipped them: %zu of %zu\n", same, seed.size());
        for (const auto& [name, bytes] : saved)
            if (!seed.count(name) && !name.ends_with("old1") && !name.ends_with("old2")) {
                EXPECT_TRUE(name == "player.xqel" || name == "world.lock") << name << " was added";
            }
    }
};

} // namespace

TEST_F(E2EWorldFiles, AWalkWithoutAnEditLeavesEveryFileOfTheSeedWorld)
{
    testsupport::XDisplayHold hold;
    ASSERT_TRUE(hold.isOpen());
    auto program = start("walk", {"--test", "randomwalk:turn"});
    ASSERT_TRUE(program->started());
    ASSERT_TRUE(program->findWindow("^Orbendal$", 60));
    spacetest::createWorldFromStartScreen(*program);
    // An autosave (one a game minute) while the walk goes on; then the
    // window is closed, which saves the walked world a second time over the
    // files the first save left.
    ASSERT_TRUE(program->waitForLog("RandomWalkTest: mode 1 ", 120)) << "the walk did not begin";
    const size_t before = program->logLines("writeAllSegments finished").size();
    EXPECT_TRUE(program->waitForLog("writeAllSegments finished", 600, before + 1)) << "no autosave came";
    EXPECT_GT(program->logLines("RandomWalkTest: at ").size(), 20u) << "the walk logged few places";
    const size_t saves = program->logLines("writeAllSegments finished").size();
    ASSERT_TRUE(testsupport::sendWindowClose(hold.display(), program->window));
    EXPECT_TRUE(program->waitForLog("writeAllSegments finished", 180, saves + 1)) << "closing did not save";
    expectCleanEnd(*program);
    const std::string terrain = terrainFolder();
    ASSERT_FALSE(terrain.empty()) << "no world was made";
    expectSeedFiles(terrain, {}, 0);
}

TEST_F(E2EWorldFiles, ADigChangesOnlyTheBigSegmentsItReached)
{
    testsupport::XDisplayHold hold;
    ASSERT_TRUE(hold.isOpen());
    std::set<std::string> dugSegments;
    size_t boxes = 0;
    {
        // The view turned down, the shovel (quick slot 2) held on the
        // primary button for a few digs, then "Close Game".
        auto program = start("dig");
        ASSERT_TRUE(program->started());
        ASSERT_TRUE(program->findWindow("^Orbendal$", 60));
        spacetest::createWorldFromStartScreen(*program);
        bool shown = false;
        waitFor(*program, 400, gameHudShown, shown, "dig-game");
        ASSERT_TRUE(shown) << "the game's HUD never showed";
        for (int i = 0; i < 6; ++i) {
            EXPECT_TRUE(program->send({"mousemove_relative", "--", "0", "40"}));
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        holdKey(*program, "2");
        steadyView(*program, "dig-turned");
        {
            testsupport::HeldButton dig(1);
            EXPECT_TRUE(program->waitForLog(kEditLine, 60, 2)) << "holding the shovel dug nothing";
        }
        for (const std::string& line : program->logLines(kEditLine)) {
            VoxelBox box;
            ASSERT_TRUE(parseEditedBox(line, box)) << line;
            for (int x : {box.x0, box.x1 - 1})
                for (int z : {box.z0, box.z1 - 1})
                    dugSegments.insert(
                        toUtf8(COstrelController::terrainSegmentName(CIVector2(floorDiv(x, 1024), floorDiv(z, 1024)))));
        }
        boxes = program->logLines(kEditLine).size();
        std::printf("%zu boxes dug\n", boxes);
        closeGame(*program);
    }
    const std::string dug = terrainFolder();
    ASSERT_FALSE(dug.empty()) << "no world was made";
    ASSERT_FALSE(dugSegments.empty());
    // The far view's files of a dug big segment follow its voxels.
    std::set<std::string> changed = dugSegments;
    for (const std::string& segment : dugSegments) {
        const std::string far = "fardata" + segment.substr(7, segment.size() - 7 - 8);
        for (const char* ending : {".info", "_map.jpg", "_mesh.jpg"})
            changed.insert(far + ending);
    }
    // A dug box of 4 x 4 x 4 voxels (grown by one for the write) is stored
    // as the cells it reached, in the leaves of 8 voxels it meets, with the
    // rest of their cubes of 32 as the seed has them; the far view's files
    // of the big segment are made again from its voxels.
    expectSeedFiles(dug, changed, long(boxes) * 1024, 32768);
}
#endif
