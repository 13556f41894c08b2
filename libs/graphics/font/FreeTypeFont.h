// FreeType fonts: the glyph source for TrueType files. Glyphs are rendered
// straight into the canvas's pixels row by row through the software pixel
// spans on canvases that have spans (the software canvas); on a canvas
// without them (the OpenGL canvas) each glyph becomes a picture in a bitmap
// of that canvas, kept by the font, and is drawn with DrawSegment in the
// text colour with alpha blending. Measuring works on every canvas. Every operation holds the font manager's
// recursive lock, because all faces share one library handle and each face's
// size and transform change per call.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "font/QelFont.h"

class CMemoryStream;
struct CFreeTypeGlyphPictures;

// The FreeType library handle, made at first use and kept.
class CFreeTypeLoader : public CQelOB {
public:
    static CFreeTypeLoader* getInstance();
    void* getLibrary() const { return m_library; }
    bool isInitialised() const { return m_initialised; }

private:
    CFreeTypeLoader();
    void* m_library = nullptr;
    bool m_initialised = false;
};

// A face and the memory that holds its file for as long as the face lives.
class CFreeTypeInfo : public ReferenceQelOB {
public:
    CFreeTypeInfo();
    ~CFreeTypeInfo() override;

    bool m_loaded = false;
    void* m_face = nullptr;
    qel_refptr<CMemoryStream> m_data;
};

class CFreeTypeFont : public CBaseFont {
public:
    // Reads the file through the mounted file system and opens face 0; a
    // file FreeType cannot read gives a font that draws nothing.
    explicit CFreeTypeFont(const CQelString& fileName);
    ~CFreeTypeFont() override;

    CQelString getName() override { return CQelString(); }
    void drawText(CQelCanvas* canvas, const TFontStyle& style, float x, float y, const char16_t* text,
                  int count) override;
    float textWidth(CQelCanvas* canvas, const TFontStyle& style, const char16_t* text, int count) override;
    float textHeight(CQelCanvas* canvas, const TFontStyle& style, const char16_t* text, int count) override;
    float lineHeight(CQelCanvas* canvas, const TFontStyle& style) override;
    int xPosToCursor(CQelCanvas* canvas, const TFontStyle& style, const CQelString& text, float x) override;

    bool isLoaded() const { return m_info && m_info->m_loaded; }
    // Number of integer sizes whose fitted pixel size is known.
    int getFittedSizeCount() const { return static_cast<int>(m_pixelSizes.size()); }
    const CQelString& getFileName() const { return m_name; }

private:
    // Sets the face's size for the style; false when FreeType refuses.
    bool applySize(CQelCanvas* canvas, const TFontStyle& style);
    int fittedPixelSize(int size);

    qel_refptr<CFreeTypeInfo> m_info;
    std::map<int, int> m_pixelSizes;
    std::unique_ptr<CFreeTypeGlyphPictures> m_glyphPictures;
};

// The pixel size n whose scaled bounding-box height d (26.6 pixels) is the
// largest not above size pixels: starts at size x unitsPerEM / boxHeight,
// searches upwards to at most 10000 and downwards never below 10.
// setAndMeasure(n) sets the pixel size and returns d. A box height or
// units-per-EM of zero or less starts the search at size itself.
int fitPixelSize(int size, int64_t boxHeight, int64_t unitsPerEM, const std::function<int64_t(int)>& setAndMeasure);
