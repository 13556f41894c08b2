/*
 * Turns a font's name into the glyph source that draws it. The setters only store values; prepare
 * asks the manager for the source and keeps a lasting answer until the manager's generation moves
 * or the name is set again. The manager tries its failure map, its name map, TrueType files and
 * the generators, in that order, under one lock. It owns the sources, so fonts hold plain
 * pointers.
 */
#include "font/QelFont.h"

#include "font/FreeTypeFont.h"
#include "io/FileSystem.h"
#include "system/SystemServices.h"

namespace {
constexpr double kRetryAfterSeconds = 10.0;
}

// ---------------------------------------------------------------------------
// CQelFont

CQelFont::CQelFont(CQelCanvas* canvas) : m_canvas(canvas), m_name(u"!Arial") {}

void CQelFont::prepare()
{
    if (m_nameSet) {
        CQelFontManager* manager = CQelFontManager::getInstance();
        const uint64_t generation = manager->getGeneration();
        if (!m_sourceLasting || m_sourceGeneration != generation) {
            m_glyphSource = manager->getFont(m_name, &m_sourceLasting);
            // The generation was read before the lookup. If another thread changes the manager in
            // between, the older number is stored and the next prepare looks the name up again.
            m_sourceGeneration = generation;
        }
    }
    m_changed = false;
}

void CQelFont::setSize(float size)
{
    m_style.size = size;
    m_changed = true;
}

void CQelFont::setAlpha(float alpha)
{
    m_style.alpha = alpha;
    m_changed = true;
}

void CQelFont::setItalic(bool on)
{
    if (on != m_style.italic) {
        m_style.italic = on;
        m_changed = true;
    }
}

void CQelFont::setBold(bool on)
{
    if (on != m_style.bold) {
        m_style.bold = on;
        m_changed = true;
    }
}

void CQelFont::setUnderline(bool on)
{
    if (on != m_style.underline) {
        m_style.underline = on;
        m_changed = true;
    }
}

void CQelFont::assign(const TFontDesc& desc)
{
    setColor(desc.color);
    setAlpha(desc.alpha);
    setSize(desc.size);
    setItalic(desc.italic);
    setBold(desc.bold);
    setUnderline(desc.underline);
    setName(desc.name);
}

void CQelFont::setName(const CQelString& name)
{
    // An empty name never counts as unchanged. For a new name the old source stays in place until
    // prepare, which the cleared lasting flag makes search again.
    if (name.length() > 0 && m_name.length() > 0 && name == m_name)
        return;
    m_name = name;
    m_changed = true;
    m_nameSet = true;
    m_sourceLasting = false;
}

void CQelFont::reset()
{
    m_name = CQelString(u"!Arial");
    m_style.size = 8.0f;
    m_changed = true;
    m_nameSet = true;
    m_style.color = CVector3(1, 1, 1);
    m_style.italic = m_style.bold = m_style.underline = false;
    m_style.ignoreLineBreaks = false;
    m_style.alpha = 1.0f;
    // Null until the next prepare. The matrix, fitPixelSize and antialias keep their values
    // through a reset.
    m_glyphSource = nullptr;
    m_sourceLasting = false;
}

// ---------------------------------------------------------------------------
// CQelFontManager

CQelFontManager* CQelFontManager::getInstance()
{
    static CQelFontManager* instance = new CQelFontManager();
    return instance;
}

CQelFontManager::CQelFontManager() : m_clock(sysGetTime) { m_fonts.m_owning = true; }

CQelFontManager::~CQelFontManager()
{
    CSectionGuard guard(m_lock);
    m_generators.clear();
    m_fontMap.clear();
    m_fonts.clear();
    changed();
}

void CQelFontManager::addGenerator(CFontGenerator* generator)
{
    CSectionGuard guard(m_lock);
    m_generators.emplace_back(generator);
    m_failures.clear();
    changed();
}

void CQelFontManager::removeGenerator(CFontGenerator* generator)
{
    CSectionGuard guard(m_lock);
    for (auto it = m_generators.begin(); it != m_generators.end(); ++it) {
        if (it->get() == generator) {
            m_generators.erase(it);
            break;
        }
    }
    // The erased generator may already be destroyed here, so its pointer is only compared, not
    // followed.
    for (auto it = m_generatedBy.begin(); it != m_generatedBy.end();) {
        if (it->second == generator) {
            m_fontMap.erase(it->first);
            it = m_generatedBy.erase(it);
        } else {
            ++it;
        }
    }
    changed();
}

void CQelFontManager::setClock(std::function<double()> clock)
{
    CSectionGuard guard(m_lock);
    m_clock = clock ? std::move(clock) : std::function<double()>(sysGetTime);
}

int CQelFontManager::getFontCount()
{
    CSectionGuard guard(m_lock);
    return m_fonts.getCount();
}

CBaseFont* CQelFontManager::getDefaultFont()
{
    CSectionGuard guard(m_lock);
    return m_defaultFont;
}

void CQelFontManager::registerFont(const CQelString& name, CBaseFont* font, bool makeDefault)
{
    CSectionGuard guard(m_lock);
    if (!font)
        return;
    // One source may be registered under several names, but the owning list must hold it once.
    if (m_fonts.indexOf(font) < 0)
        m_fonts.add(font);
    m_fontMap[name] = font;
    if (makeDefault && !m_defaultFont)
        m_defaultFont = font;
    changed();
}

CBaseFont* CQelFontManager::getFont(const CQelString& name)
{
    bool lasting = false;
    return getFont(name, &lasting);
}

CBaseFont* CQelFontManager::getFont(const CQelString& name, bool* lasting)
{
    CSectionGuard guard(m_lock);
    *lasting = false;
    auto failed = m_failures.find(name);
    if (failed != m_failures.end()) {
        // A name that failed at 100.0 gets the default source at 109.9; at 110.0 its entry is
        // removed and the full search runs again.
        if (m_clock() - failed->second < kRetryAfterSeconds)
            return m_defaultFont;
        m_failures.erase(failed);
    }
    auto known = m_fontMap.find(name);
    if (known != m_fontMap.end()) {
        *lasting = true;
        return known->second;
    }

    const int dot = lastIndexOfChar(name.c_str(), name.length(), u'.');
    if (dot >= 0) {
        // For a.b.ttf the last dot is at 3 and the length is 7, so the extension starts at 4 and
        // has 3 characters. Mixed case such as Ttf does not match and goes on to the generators.
        const CQelString extension(name, dot + 1, name.length() - dot - 1);
        if ((extension == CQelString(u"ttf") || extension == CQelString(u"TTF")) && fileExists(name)) {
            CBaseFont* font = new CFreeTypeFont(name);
            m_fonts.add(font);
            m_fontMap[name] = font;
            *lasting = true;
            return font;
        }
    }
    // Generators are asked in the order they were added and the first non-null answer wins. The
    // new entry needs no generation change, since a font that got the default for this name was
    // told it is not lasting.
    for (auto& generator : m_generators) {
        CBaseFont* font = generator->createFont(name);
        if (font) {
            m_fonts.add(font);
            m_fontMap[name] = font;
            m_generatedBy[name] = generator.get();
            *lasting = true;
            return font;
        }
    }
    m_failures[name] = m_clock();
    return m_defaultFont;
}
