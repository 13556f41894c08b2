// Texts built from pieces: fixed words, the value of another module, a
// yes/no word, a name from a list, the time of day. A text source turns one
// value into text for an entity; the string creator joins the texts of its
// sources in the order they were added, and is itself a text value for
// other modules' inputs. Number texts do not depend on the locale.
#pragma once

#include <memory>
#include <vector>

#include "core/QelOB.h"
#include "modul/EntityModulContainer.h"
#include "modul/Value.h"
#include "text/QelString.h"

namespace QelGame {

class StringSource : public CQelOB {
public:
    // The empty text.
    virtual CQelString getString(Entity* entity);
    // Appends getString's text; sources that can write it in place do.
    virtual void appendString(Entity* entity, CQelString& text) { text.append(getString(entity)); }
    // Writes the text into out (room units) and gives its length; -1, before
    // any input is asked, when the source cannot or the text may not fit.
    virtual int writeUnits(Entity* /*entity*/, char16_t* /*out*/, int /*room*/) { return -1; }
};

class FixedStringSource : public StringSource {
public:
    explicit FixedStringSource(const CQelString& text);
    CQelString getString(Entity* entity) override;
    void appendString(Entity* entity, CQelString& text) override;
    int writeUnits(Entity* entity, char16_t* out, int room) override;

private:
    CQelString m_text;
    // The text holds no unit 0: it is appended from its units directly.
    bool m_plain;
};

// The inputs of the value sources are other modules of the class, not owned
// and never null while the source is in use.
class ValueStringSource : public StringSource {
public:
    explicit ValueStringSource(IValue<CQelString>* input) : m_input(input) {}
    CQelString getString(Entity* entity) override;

private:
    IValue<CQelString>* m_input;
};

// Decimal.
class ValueIntSource : public StringSource {
public:
    explicit ValueIntSource(IValue<int>* input) : m_input(input) {}
    CQelString getString(Entity* entity) override;
    void appendString(Entity* entity, CQelString& text) override;
    int writeUnits(Entity* entity, char16_t* out, int room) override;

private:
    IValue<int>* m_input;
};

// Fixed-point with at least width characters (blanks in front; a negative
// width pads behind) and precision decimals (negative: six). The number
// formatting clamps both to its sane ranges.
class ValueFloatSource : public StringSource {
public:
    ValueFloatSource(IValue<float>* input, int width, int precision)
        : m_input(input), m_width(width), m_precision(precision)
    {
    }
    CQelString getString(Entity* entity) override;

private:
    IValue<float>* m_input;
    int32_t m_width;
    int32_t m_precision;
};

// The number as a player reads it: at most decimals places, no trailing
// zeros ("6.3", "2000").
class ValueReadableFloatSource : public StringSource {
public:
    ValueReadableFloatSource(IValue<float>* input, int decimals) : m_input(input), m_decimals(decimals) {}
    CQelString getString(Entity* entity) override;

private:
    IValue<float>* m_input;
    int32_t m_decimals;
};

class ValueBoolSource : public StringSource {
public:
    ValueBoolSource(IValue<bool>* input, const CQelString& trueText, const CQelString& falseText)
        : m_input(input), m_trueText(trueText), m_falseText(falseText)
    {
    }
    CQelString getString(Entity* entity) override;

private:
    IValue<bool>* m_input;
    CQelString m_trueText;
    CQelString m_falseText;
};

// The text at the value's index; the value in decimal when no text has it.
class ValueEnumSource : public StringSource {
public:
    ValueEnumSource(IValue<int>* input, const std::vector<CQelString>& texts) : m_input(input), m_texts(texts) {}
    CQelString getString(Entity* entity) override;

private:
    IValue<int>* m_input;
    std::vector<CQelString> m_texts;
};

// "hh:mm" of the server's time of day with the show-time flag, else the
// empty text. A day time outside one day is reduced into it first (one that
// is no number counts as midnight). The second flag is kept, not shown.
class ValueTimeSource : public StringSource {
public:
    ValueTimeSource(bool showTime, bool seconds) : m_showTime(showTime), m_seconds(seconds) {}
    CQelString getString(Entity* entity) override;
    // The "hh:mm" text of a day time in seconds.
    static CQelString dayTimeText(double seconds);

private:
    bool m_showTime;
    bool m_seconds;
};

// "hh:mm" of the time of day of the entity's server ("00:00" without one).
CQelString formatTimeOfDay(Entity* entity);

// Assembled by code; not creatable by name.
class StringCreator : public EntityModulContainer, public IValue<CQelString> {
public:
    explicit StringCreator(EntityClass* owner);
    ~StringCreator() override;

    // Each appends one source.
    void addTime();
    void addText(const CQelString& text);
    void addString(IValue<CQelString>* input);
    void addInt(IValue<int>* input);
    void addEnum(IValue<int>* input, const std::vector<CQelString>& texts);
    void addFloat(IValue<float>* input, int width, int precision);
    void addReadableFloat(IValue<float>* input, int decimals);
    void addBool(IValue<bool>* input, const CQelString& trueText, const CQelString& falseText);

    // The texts of every source, in order.
    CQelString getValue(Entity* entity) override;
    int getSourceCount() const { return static_cast<int>(m_sources.size()); }

private:
    std::vector<std::unique_ptr<StringSource>> m_sources;
    // The last text made. When nobody else holds it any more the next text
    // is built in its buffer, so a text asked for every frame or tick costs
    // no allocation.
    CQelString m_text;
    // getValue is running (a source that asks this creator again gets a
    // text of its own).
    bool m_building = false;
};

} // namespace QelGame
