// Fonts: CQelFont describes text on a canvas (name, size, style flags,
// colour, alpha, a text transformation); a glyph source (CBaseFont) knows one
// typeface and does the drawing and measuring. The process-wide font manager
// maps names to glyph sources: TrueType files become FreeType fonts, font
// generators may supply others, and every other name gets the default glyph
// source.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "containers/CacheList.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "system/Lock.h"
#include "text/QelString.h"

class CQelCanvas;
class CCanvasCreator;
class CBaseFont;

// The part of a font handed to a glyph source.
struct TFontStyle {
    float size = 8.0f;
    bool italic = false;
    bool bold = false;
    bool underline = false;
    CVector3 color{1.0f, 1.0f, 1.0f};
    float alpha = 1.0f;
    // Glyph sources use the first two rows: x' = m00 x + m01 y + m03,
    // y' = m10 x + m11 y + m13.
    CMatrix matrix;
    bool ignoreLineBreaks = false;
    bool fitPixelSize = false;
    bool antialias = false;
};

// What assign takes; the two leading words are not read.
struct TFontDesc {
    int32_t lead0 = 0, lead1 = 0;
    CVector3 color{1.0f, 1.0f, 1.0f};
    float alpha = 1.0f;
    float size = 8.0f;
    bool italic = false, bold = false, underline = false;
    CQelString name;
};

class CQelFont : public CQelOB {
public:
    explicit CQelFont(CQelCanvas* canvas);

    // Resolves the glyph source by name when the name was set; clears the
    // changed flag.
    virtual void prepare();
    // Stores the colour; the changed flag is not touched.
    virtual void setColor(const CVector3& c) { m_style.color = c; }
    virtual void setSize(float size);
    virtual void setAlpha(float alpha);
    virtual float getAlpha() { return m_style.alpha; }
    virtual bool getItalic() { return m_style.italic; }
    virtual void setItalic(bool on);
    virtual bool getBold() { return m_style.bold; }
    virtual void setBold(bool on);
    virtual bool getUnderline() { return m_style.underline; }
    virtual void setUnderline(bool on);
    virtual void assign(const TFontDesc& desc);
    virtual void setName(const CQelString& name);
    virtual void reset();

    CVector3 getColor() const { return m_style.color; }
    float getSize() const { return m_style.size; }
    const CQelString& getName() const { return m_name; }
    CBaseFont* getGlyphSource() const { return m_glyphSource; }
    bool isChanged() const { return m_changed; }
    bool isNameSet() const { return m_nameSet; }
    CQelCanvas* getCanvas() const { return m_canvas; }
    TFontStyle& style() { return m_style; }
    const TFontStyle& style() const { return m_style; }

private:
    CQelCanvas* m_canvas;
    CBaseFont* m_glyphSource = nullptr;
    // The glyph source found for m_name stays valid while the manager's
    // generation is the one it was found in (failed names are asked again).
    bool m_sourceLasting = false;
    uint64_t m_sourceGeneration = 0;
    bool m_changed = true;
    bool m_nameSet = true;
    CQelString m_name;
    TFontStyle m_style;
};

// A glyph source: one typeface.
class CBaseFont : public CQelOB {
public:
    explicit CBaseFont(const CQelString& name = CQelString()) : m_name(name) {}

    virtual CQelString getName() { return m_name; }
    virtual void drawText(CQelCanvas* canvas, const TFontStyle& style, float x, float y, const char16_t* text,
                          int count) {}
    virtual float textWidth(CQelCanvas* canvas, const TFontStyle& style, const char16_t* text, int count) { return 0; }
    virtual float textHeight(CQelCanvas* canvas, const TFontStyle& style, const char16_t* text, int count) { return 0; }
    virtual float lineHeight(CQelCanvas* canvas, const TFontStyle& style) { return 0; }
    // The character index under the horizontal position x.
    virtual int xPosToCursor(CQelCanvas* canvas, const TFontStyle& style, const CQelString& text, float x) { return 0; }

protected:
    CQelString m_name;
};

// A pluggable source of glyph sources.
class CFontGenerator : public ReferenceQelOB {
public:
    // A new glyph source for the name, or null.
    virtual CBaseFont* createFont(const CQelString& name) { return nullptr; }
};

class CQelFontManager : public CQelOB {
public:
    static CQelFontManager* getInstance();

    // A private manager (tests); the program uses getInstance.
    CQelFontManager();
    ~CQelFontManager() override;
    CQelFontManager(const CQelFontManager&) = delete;
    CQelFontManager& operator=(const CQelFontManager&) = delete;

    void setCreator(CCanvasCreator* creator) { m_creator = creator; }
    CCanvasCreator* getCreator() const { return m_creator; }
    // Takes a reference and appends the generator. Names that failed are
    // forgotten, so the new generator is asked for them at once.
    virtual void addGenerator(CFontGenerator* generator);
    // Takes the generator out and releases it; the names it answered are
    // looked up again. The glyph sources it made stay owned by the manager
    // until it ends, so fonts that still point at one stay valid.
    void removeGenerator(CFontGenerator* generator);
    // The glyph source of a name; the default one for names nobody knows. A
    // name that failed is not looked up again for 10 seconds.
    CBaseFont* getFont(const CQelString& name);
    // The same; lasting tells whether the answer holds until the generation
    // changes (false for the default given for a name that failed).
    CBaseFont* getFont(const CQelString& name, bool* lasting);
    // Changes whenever a name may get another glyph source.
    uint64_t getGeneration() const { return m_generation.load(std::memory_order_acquire); }
    // Enters a glyph source under a name (the manager owns it); the first one
    // entered as default becomes the default glyph source. Used by the
    // built-in bitmap font's registration.
    void registerFont(const CQelString& name, CBaseFont* font, bool makeDefault);
    CBaseFont* getDefaultFont();

    // The one recursive lock of the manager and of every FreeType call.
    CCriticalSection& getLock() { return m_lock; }
    // The clock of the failure map (seconds); tests replace it.
    void setClock(std::function<double()> clock);
    int getFontCount();

private:
    CCanvasCreator* m_creator = nullptr;
    CCacheList m_fonts; // owning
    CBaseFont* m_defaultFont = nullptr;
    std::map<CQelString, CBaseFont*> m_fontMap;
    std::map<CQelString, double> m_failures;
    CCriticalSection m_lock;
    std::vector<qel_refptr<CFontGenerator>> m_generators;
    std::map<CQelString, CFontGenerator*> m_generatedBy; // names a generator answered
    std::function<double()> m_clock;
    std::atomic<uint64_t> m_generation{1};
    void changed() { m_generation.fetch_add(1, std::memory_order_acq_rel); }
};
