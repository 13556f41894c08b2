// Bitmap fonts: glyph sources whose characters are cut out of a prepared
// picture and drawn with the canvas's bitmap operations, so they work on
// every canvas. The picture of one size and style is a ".qelfont" image (its
// grey or red value is the glyph coverage); its metrics are a companion file
// named as the picture followed by "info".
//
// CBitmapFontInfo2 (with CBitmapFontType2, one picture each) scales the
// nearest prepared size to the requested size; it is the built-in default
// font "!Arial". CBitmapFontInfo (with CBitmapFontType) is a table of
// unscaled pictures for the sizes 0 to 63.
//
// Metric files, little-endian int32 values:
//  second form, 10260 bytes: 0 reserved, 4 first character code, 8 number of
//   characters, 12 reserved, 16 line height, then for c = 0..255 at
//   20 + 40 c: pen x at the glyph's start, pen y, pen x after the glyph,
//   reserved, box left, top, right, bottom, and the box's top-left corner in
//   the picture.
//  first form, 4112 bytes: 0 first character code, 4 number of characters,
//   8 reserved, 12 line height, then for c = 0..255 at 16 + 16 c the glyph
//   rectangle in the picture: left, top, right, bottom.
// A metric file that is missing or shorter than its form leaves the type
// without characters: it measures 0 and draws nothing. So does a file whose
// line height is negative or beyond kMaxBitmapFontMetric, or one of whose
// characters (codes first .. first + count - 1 of 0..255) has a value beyond
// +-kMaxBitmapFontMetric: no picture is that large, and such values would
// overflow the sums of positions and widths (and the console's line steps).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/RefPtr.h"
#include "font/QelFont.h"

class CBitmapReference;
class CCanvasCreator;
class CQelBitmap;
class CQelFontManager;

// The largest line height and glyph value (in pixels, either sign) a metric
// file may hold: four times the longest side of an image.
inline constexpr int32_t kMaxBitmapFontMetric = 65536;

// One glyph record of the second form.
struct SBitmapGlyph2 {
    int32_t penX = 0;     // u
    int32_t penY = 0;     // w
    int32_t penAfter = 0; // a
    int32_t reserved = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t pictureX = 0, pictureY = 0;
};

// The metric file of the second form, decoded.
struct SBitmapFontMetrics2 {
    static constexpr int kFileSize = 10260;

    int32_t firstCode = 0;
    int32_t charCount = 0;
    int32_t lineHeight = 0;
    SBitmapGlyph2 glyphs[256];
    bool loaded = false;
    bool absurd = false; // the last decode refused a value beyond the limit

    // False (and everything zero) unless size is at least kFileSize and the
    // values are within kMaxBitmapFontMetric.
    bool decode(const uint8_t* bytes, size_t size);
    // Whether the code is a character of the font (0..255 and in range).
    bool hasCode(int code) const;
};

// One glyph rectangle of the first form.
struct SBitmapGlyph1 {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The metric file of the first form, decoded.
struct SBitmapFontMetrics1 {
    static constexpr int kFileSize = 4112;

    int32_t firstCode = 0;
    int32_t charCount = 0;
    int32_t lineHeight = 0;
    SBitmapGlyph1 glyphs[256];
    bool loaded = false;
    bool absurd = false;

    bool decode(const uint8_t* bytes, size_t size);
    bool hasCode(int code) const;
};

// Reads up to maxBytes of a file of the mounted file system; empty when it
// does not exist.
std::vector<uint8_t> readBitmapFontFile(const CQelString& name, size_t maxBytes);

// What the two picture types share: the picture's handle and its software
// copy.
class CBitmapFontPicture : public CQelOB {
public:
    // The picture comes from the alpha-picture container (load mode 5) of the
    // creator's resource controller, loaded lazily.
    CBitmapFontPicture(CCanvasCreator* creator, const CQelString& pictureName, int size, bool bold, bool italic);
    ~CBitmapFontPicture() override;

    // The picture to draw on the canvas: the handle's bitmap, or, when that
    // is no software bitmap but the canvas is a software canvas, a software
    // copy made once. Null when there is none.
    CQelBitmap* getPicture(CQelCanvas* canvas);

    const CQelString& getPictureName() const { return m_pictureName; }
    int getSize() const { return m_size; }
    bool isBold() const { return m_bold; }
    bool isItalic() const { return m_italic; }
    CBitmapReference* getReference() const { return m_reference.get(); }

protected:
    qel_refptr<CBitmapReference> m_reference;
    qel_refptr<CQelBitmap> m_softwareCopy;
    CQelString m_pictureName;
    int32_t m_size;
    bool m_bold;
    bool m_italic;
};

class CBitmapFontInfo2;

class CBitmapFontType2 : public CBitmapFontPicture {
public:
    CBitmapFontType2(CBitmapFontInfo2* owner, CCanvasCreator* creator, const CQelString& pictureName, int size,
                     bool bold, bool italic);

    const SBitmapFontMetrics2& getMetrics() const { return m_metrics; }
    CBitmapFontInfo2* getOwner() const { return m_owner; }

private:
    CBitmapFontInfo2* m_owner;
    SBitmapFontMetrics2 m_metrics;
};

class CBitmapFontInfo2 : public CBaseFont {
public:
    // Style index: 2 x bold + italic.
    struct SEntry {
        int32_t size = 0;
        std::unique_ptr<CBitmapFontType2> types[4];
    };

    explicit CBitmapFontInfo2(const CQelString& name = CQelString(u"!Arial")) : CBaseFont(name) {}

    // Appends a new size entry holding the picture at its style index.
    void addType(CCanvasCreator* creator, const CQelString& pictureName, int size, bool bold, bool italic);

    void drawText(CQelCanvas* canvas, const TFontStyle& style, float x, float y, const char16_t* text,
                  int count) override;
    float textWidth(CQelCanvas* canvas, const TFontStyle& style, const char16_t* text, int count) override;
    float textHeight(CQelCanvas* canvas, const TFontStyle& style, const char16_t* text, int count) override;
    float lineHeight(CQelCanvas* canvas, const TFontStyle& style) override;
    int xPosToCursor(CQelCanvas* canvas, const TFontStyle& style, const CQelString& text, float x) override;

    // The picture a style draws with and its scale (canvas units per pixel
    // of the picture) on a canvas whose drawable pixel is pixel canvas units
    // wide: the entry of the size in drawable pixels rounded, drawn pixel
    // for pixel (scale = pixel); else the one of that size truncated, else
    // the first whose prepared size is at least trunc(size - 1), or the
    // largest entry when none is, each scaled to the size. Its type of the
    // style, else its normal type. Null without entries or without a type.
    CBitmapFontType2* chooseType(const TFontStyle& style, float pixel, float* scale);
    // The same on a canvas of its drawable's size.
    CBitmapFontType2* chooseType(const TFontStyle& style, float* scale);
    int getEntryCount() const { return static_cast<int>(m_entries.size()); }

private:
    std::vector<SEntry> m_entries;
};

class CBitmapFontInfo;

class CBitmapFontType : public CBitmapFontPicture {
public:
    CBitmapFontType(CBitmapFontInfo* owner, CCanvasCreator* creator, const CQelString& pictureName, int size,
                    bool bold, bool italic);

    const SBitmapFontMetrics1& getMetrics() const { return m_metrics; }

private:
    CBitmapFontInfo* m_owner;
    SBitmapFontMetrics1 m_metrics;
};

class CBitmapFontInfo : public CBaseFont {
public:
    static constexpr int kRows = 64;

    explicit CBitmapFontInfo(const CQelString& name = CQelString()) : CBaseFont(name) {}

    // Stores the picture at the row of its size (0..63; others are ignored).
    void addType(CCanvasCreator* creator, const CQelString& pictureName, int size, bool bold, bool italic);

    void drawText(CQelCanvas* canvas, const TFontStyle& style, float x, float y, const char16_t* text,
                  int count) override;
    float textWidth(CQelCanvas* canvas, const TFontStyle& style, const char16_t* text, int count) override;
    float textHeight(CQelCanvas* canvas, const TFontStyle& style, const char16_t* text, int count) override;
    float lineHeight(CQelCanvas* canvas, const TFontStyle& style) override;
    int xPosToCursor(CQelCanvas* canvas, const TFontStyle& style, const CQelString& text, float x) override;

    // Row 8 for sizes of 64 and more (and for sizes below 0), else the
    // truncated size; the type of the style, else the row's normal type,
    // else row 8's normal type.
    CBitmapFontType* chooseType(const TFontStyle& style);

private:
    std::unique_ptr<CBitmapFontType> m_rows[kRows][4];
};

// The pictures of the built-in font "!Arial".
inline constexpr const char16_t* kDefaultFontName = u"!Arial";
inline constexpr const char16_t* kDefaultFontPicture28 = u"hud/Arial-28-N-N.qelfont";
inline constexpr const char16_t* kDefaultFontPicture48 = u"hud/Arial-48-N-N.qelfont";
// Every prepared size, ascending; picture "hud/Arial-<size>-N-N.qelfont".
inline constexpr int kDefaultFontSizes[] = {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 48};

// Registers the built-in bitmap font "!Arial" (the sizes of
// kDefaultFontSizes whose metric file is there, 28 and 48 always; normal style, loaded through the manager's canvas
// creator) with the manager: it becomes the default glyph source when there
// is none. The name argument is not used. Returns the font (owned by the
// manager).
CBitmapFontInfo2* registerDefaultFonts(CQelFontManager* manager, const CQelString& name = CQelString(u"Arial"));
