// The layout of the desktop's skin set as skingen draws it: every file with
// its size, image format and the regions it is split into. The generator
// paints from this table and the GUI tests read it, so a test knows where a
// region lies and, for the flat-colour test skin, which colour it has.
//
// Sizes (pixels, width x height):
//   hud/FormTop.bmp        64 x 24  caption bitmap: 24 is the least form height
//   hud/FormBottom.bmp     64 x 5   bottom frame of a form's client area
//   hud/FormLeft.bmp        5 x 64  left frame
//   hud/FormRight.bmp       5 x 64  right frame
//   hud/FormSymbols.bmp    16 x 16  size of the corner grips of a form
//   hud/Curser.bmp         32 x 32  the pointer; black pixels are transparent
//   hud/FormBG.bmp         64 x 64  page background tile
//   hud/Btns2Gray.png     128 x 128 8 x 8 symbol cells of 16 x 16
//   hud/BtnCorners[D]Gray.jpg   16 x 16 four 8 x 8 corner quadrants
//   hud/BtnTopDown[D]Gray.jpg   16 x 16 top edge in rows 0-7, bottom edge in 8-15
//   hud/BtnLeftRight[D]Gray.jpg 16 x 16 left edge in columns 0-7, right in 8-15
//   hud/BtnBGGray.jpg      16 x 16  button centre and menu-line fill
//   hud/Progress.bmp       16 x 16  progress bar tile
//   hud/colorfield.jpg     64 x 64  colour field
//   hud/black*.png, hud/*button*.png  32 x 32 framed skins: a 5-pixel border
//                          around a 22 x 22 inside (nine regions)
// Every JPEG region starts and ends on a multiple of 8, so a flat region
// comes back from the JPEG coder within a step or two of its colour.
//
// Regions of a file by kind (the index passed to regionColour):
//   Plain      0 the whole bitmap
//   Quadrants  0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right
//   TopBottom  0 upper half, 1 lower half
//   LeftRight  0 left half, 1 right half
//   Sheet      column + 8 x row of the 8 x 8 cells
//   NinePart   column + 3 x row; column and row 0 the left or top border,
//              1 the inside, 2 the right or bottom border
//   Cursor     0 the arrow's fill, 1 its outline; elsewhere transparent black
//
// Test colours: file f's region k has palette colour f.firstColour + k; the
// palette gives every region of the set its own colour, with channels from
// the levels 15, 50, ..., 225 (never black, which is the cursor's key).
#pragma once

#include <cstdint>
#include <string_view>

namespace skinlayout {

enum class Kind : uint8_t { Plain, Quadrants, TopBottom, LeftRight, Sheet, NinePart, Cursor };
enum class Format : uint8_t { Bmp, Png, Jpeg };

struct Rgb {
    uint8_t r, g, b;
    constexpr bool operator==(const Rgb&) const = default;
};

struct SkinFile {
    std::string_view name; // content name, relative to the game folder
    int width, height;
    Kind kind;
    Format format;
    int firstColour; // palette index of region 0 in the test skin
};

constexpr int kBorder = 5;    // border width of the framed (NinePart) skins
constexpr int kSheetCells = 8; // cells per row and per column of the sheet
constexpr int kCaptionHeight = 24;

constexpr int regionCount(Kind kind)
{
    switch (kind) {
    case Kind::Plain: return 1;
    case Kind::Quadrants: return 4;
    case Kind::TopBottom: return 2;
    case Kind::LeftRight: return 2;
    case Kind::Sheet: return kSheetCells * kSheetCells;
    case Kind::NinePart: return 9;
    case Kind::Cursor: return 2;
    }
    return 1;
}

namespace detail {
struct Entry {
    std::string_view name;
    int width, height;
    Kind kind;
    Format format;
};
inline constexpr Entry kEntries[] = {
    {"hud/FormBottom.bmp", 64, 5, Kind::Plain, Format::Bmp},
    {"hud/FormTop.bmp", 64, kCaptionHeight, Kind::Plain, Format::Bmp},
    {"hud/FormLeft.bmp", 5, 64, Kind::Plain, Format::Bmp},
    {"hud/FormRight.bmp", 5, 64, Kind::Plain, Format::Bmp},
    {"hud/FormSymbols.bmp", 16, 16, Kind::Plain, Format::Bmp},
    {"hud/Curser.bmp", 32, 32, Kind::Cursor, Format::Bmp},
    {"hud/FormBG.bmp", 64, 64, Kind::Plain, Format::Bmp},
    {"hud/Btns2Gray.png", 128, 128, Kind::Sheet, Format::Png},
    {"hud/blackguiborder.png", 32, 32, Kind::NinePart, Format::Png},
    {"hud/blackhalfguiborder.png", 32, 32, Kind::NinePart, Format::Png},
    {"hud/blackguiborderdown.png", 32, 32, Kind::NinePart, Format::Png},
    {"hud/BtnCornersGray.jpg", 16, 16, Kind::Quadrants, Format::Jpeg},
    {"hud/BtnTopDownGray.jpg", 16, 16, Kind::TopBottom, Format::Jpeg},
    {"hud/BtnLeftRightGray.jpg", 16, 16, Kind::LeftRight, Format::Jpeg},
    {"hud/BtnCornersDGray.jpg", 16, 16, Kind::Quadrants, Format::Jpeg},
    {"hud/BtnTopDownDGray.jpg", 16, 16, Kind::TopBottom, Format::Jpeg},
    {"hud/BtnLeftRightDGray.jpg", 16, 16, Kind::LeftRight, Format::Jpeg},
    {"hud/BtnBGGray.jpg", 16, 16, Kind::Plain, Format::Jpeg},
    {"hud/Progress.bmp", 16, 16, Kind::Plain, Format::Bmp},
    {"hud/bluebutton.png", 32, 32, Kind::NinePart, Format::Png},
    {"hud/bluebuttonpressed.png", 32, 32, Kind::NinePart, Format::Png},
    {"hud/bluebuttonhover.png", 32, 32, Kind::NinePart, Format::Png},
    {"hud/otherbutton.png", 32, 32, Kind::NinePart, Format::Png},
    {"hud/otherbuttonpressed.png", 32, 32, Kind::NinePart, Format::Png},
    {"hud/otherbuttonhover.png", 32, 32, Kind::NinePart, Format::Png},
    {"hud/colorfield.jpg", 64, 64, Kind::Plain, Format::Jpeg},
    {"hud/lightbluebutton.png", 32, 32, Kind::NinePart, Format::Png},
    {"hud/lightbluebuttonpressed.png", 32, 32, Kind::NinePart, Format::Png},
    {"hud/lightbluebuttonhover.png", 32, 32, Kind::NinePart, Format::Png},
    {"hud/silverbutton.png", 32, 32, Kind::NinePart, Format::Png},
    {"hud/silverbuttonpressed.png", 32, 32, Kind::NinePart, Format::Png},
    {"hud/silverbuttonhover.png", 32, 32, Kind::NinePart, Format::Png},
    {"hud/redbutton.png", 32, 32, Kind::NinePart, Format::Png},
    {"hud/redbuttonpressed.png", 32, 32, Kind::NinePart, Format::Png},
    {"hud/redbuttonhover.png", 32, 32, Kind::NinePart, Format::Png},
};
inline constexpr int kCount = static_cast<int>(sizeof kEntries / sizeof kEntries[0]);

constexpr int firstColourOf(int index)
{
    int first = 0;
    for (int i = 0; i < index; ++i)
        first += regionCount(kEntries[i].kind);
    return first;
}
} // namespace detail

// The files of the set in the desktop's loading order.
constexpr int fileCount() { return detail::kCount; }
constexpr SkinFile file(int index)
{
    const detail::Entry& e = detail::kEntries[index];
    return SkinFile{e.name, e.width, e.height, e.kind, e.format, detail::firstColourOf(index)};
}
// The file of that content name; a file of width 0 when there is none.
constexpr SkinFile findFile(std::string_view name)
{
    for (int i = 0; i < fileCount(); ++i)
        if (detail::kEntries[i].name == name)
            return file(i);
    return SkinFile{name, 0, 0, Kind::Plain, Format::Bmp, -1};
}

// The palette of the test skin: index i to levels (i mod 7, i / 7 mod 7, i / 49).
constexpr int kPaletteSize = 7 * 7 * 7;
constexpr Rgb paletteColour(int index)
{
    constexpr uint8_t levels[7] = {15, 50, 85, 120, 155, 190, 225};
    return Rgb{levels[index % 7], levels[(index / 7) % 7], levels[(index / 49) % 7]};
}

// Whether the cursor's arrow covers a pixel: a triangle with a short stem.
constexpr bool cursorCovers(int x, int y)
{
    if (x < 0 || y < 0)
        return false;
    if (y < 16)
        return 2 * x <= y;              // the head, widening downwards
    return y < 22 && x >= 3 && x <= 5;  // the stem
}

// The region of pixel (x, y) (top-left origin) of a file; -1 for the cursor's
// transparent pixels and for points outside the bitmap.
constexpr int regionAt(const SkinFile& f, int x, int y)
{
    if (x < 0 || y < 0 || x >= f.width || y >= f.height)
        return -1;
    const bool right = x >= f.width / 2, lower = y >= f.height / 2;
    switch (f.kind) {
    case Kind::Plain: return 0;
    case Kind::Quadrants: return (right ? 1 : 0) + (lower ? 2 : 0);
    case Kind::TopBottom: return lower ? 1 : 0;
    case Kind::LeftRight: return right ? 1 : 0;
    case Kind::Sheet: return x / (f.width / kSheetCells) + kSheetCells * (y / (f.height / kSheetCells));
    case Kind::NinePart: {
        const int column = x < kBorder ? 0 : (x < f.width - kBorder ? 1 : 2);
        const int row = y < kBorder ? 0 : (y < f.height - kBorder ? 1 : 2);
        return column + 3 * row;
    }
    case Kind::Cursor: {
        if (!cursorCovers(x, y))
            return -1;
        const bool inner = cursorCovers(x - 1, y) && cursorCovers(x + 1, y) && cursorCovers(x, y - 1) &&
                           cursorCovers(x, y + 1);
        return inner ? 0 : 1;
    }
    }
    return 0;
}

// The colour of a region of a file in the test skin.
constexpr Rgb regionColour(const SkinFile& f, int region) { return paletteColour(f.firstColour + region); }

// The colour of pixel (x, y) of a file in the test skin; black where the
// cursor is transparent.
constexpr Rgb testColourAt(const SkinFile& f, int x, int y)
{
    const int region = regionAt(f, x, y);
    return region < 0 ? Rgb{0, 0, 0} : regionColour(f, region);
}

static_assert(detail::firstColourOf(detail::kCount) <= kPaletteSize, "every region has a colour of its own");
static_assert(findFile("hud/BtnCornersGray.jpg").width == 16 && findFile("hud/Btns2Gray.png").width == 128);

} // namespace skinlayout
