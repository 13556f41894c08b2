/*
 * Turns values into text for an entity and joins the pieces into one string. getValue runs the
 * sources in order: the leading ones write straight into a stack buffer through writeUnits, and
 * from the first that refuses, the rest go through appendString. The result is built in a text
 * kept between calls, with a flag that marks a build in progress. Both are plain members without a
 * lock, so calls on one creator must not overlap between threads.
 */
#include "text/StringCreator.h"

#include <cmath>

#include "entity/Entity.h"
#include "server/ServerCore.h"
#include "text/NumberFormat.h"

namespace QelGame {

CQelString StringSource::getString(Entity* /*entity*/)
{
    return CQelString();
}

CQelString FixedStringSource::getString(Entity* /*entity*/)
{
    return m_text;
}

FixedStringSource::FixedStringSource(const CQelString& text) : m_text(text), m_plain(true)
{
    for (int i = 0; i < m_text.length(); ++i)
        if (*m_text.at(i) == 0)
            m_plain = false;
}

void FixedStringSource::appendString(Entity* /*entity*/, CQelString& text)
{
    // Appending the units takes no share of the text.
    if (m_plain)
        text.append(m_text.c_str(), m_text.length());
    else
        text.append(m_text);
}

CQelString ValueStringSource::getString(Entity* entity)
{
    return m_input ? m_input->getValue(entity) : CQelString();
}

// The check comes before the first write, so a refusal leaves out untouched. An empty text returns
// 0, which counts as written, not as refused.
int FixedStringSource::writeUnits(Entity* /*entity*/, char16_t* out, int room)
{
    const int n = m_text.length();
    if (!m_plain || n > room)
        return -1;
    // Pieces are a few units: a plain loop beats a call to memmove.
    const char16_t* units = m_text.c_str();
    for (int i = 0; i < n; ++i)
        out[i] = units[i];
    return n;
}

int ValueIntSource::writeUnits(Entity* entity, char16_t* out, int room)
{
    // Tests for the longest number, not the actual one, so even a 7 is refused when fewer than
    // kIntUnits are free. Testing before getValue matters: after a refusal appendString asks the
    // input, which would otherwise be asked twice.
    if (room < kIntUnits)
        return -1;
    return writeIntUnits(m_input ? m_input->getValue(entity) : 0, out);
}

CQelString ValueIntSource::getString(Entity* entity)
{
    return fromInt(m_input ? m_input->getValue(entity) : 0);
}

void ValueIntSource::appendString(Entity* entity, CQelString& text)
{
    appendInt(text, m_input ? m_input->getValue(entity) : 0);
}

CQelString ValueFloatSource::getString(Entity* entity)
{
    return fromFloat(m_input ? m_input->getValue(entity) : 0.0f, m_width, m_precision);
}

CQelString ValueReadableFloatSource::getString(Entity* entity)
{
    return fromFloatReadable(m_input ? m_input->getValue(entity) : 0.0f, m_decimals);
}

CQelString ValueBoolSource::getString(Entity* entity)
{
    return m_input && m_input->getValue(entity) ? m_trueText : m_falseText;
}

CQelString ValueEnumSource::getString(Entity* entity)
{
    // A missing input counts as index 0 and so gives the first text, if there is one. With two
    // texts, 1 gives the second, while 2 and -1 come out as "2" and "-1".
    const int value = m_input ? m_input->getValue(entity) : 0;
    if (value >= 0 && static_cast<size_t>(value) < m_texts.size())
        return m_texts[static_cast<size_t>(value)];
    return fromInt(value);
}

CQelString ValueTimeSource::dayTimeText(double seconds)
{
    constexpr double day = 86400.0;
    // fmod keeps the sign of its first argument, hence the shift below: -60 stays -60, becomes
    // 86340 and reads "23:59".
    double x = std::isfinite(seconds) ? std::fmod(seconds, day) : 0.0;
    if (x < 0)
        x += day;
    if (x >= day) // a tiny negative remainder rounds up to a whole day
        x = 0;
    // Now within 0 to 86399, so the hour stays below 24. Seconds are cut off, not rounded: 3661
    // gives 1 and 61 % 60 = 1, "01:01".
    const int whole = static_cast<int>(x);
    CQelString text = fromIntZeroPadded(whole / 3600, 2);
    text.append(u':');
    text.append(fromIntZeroPadded(whole / 60 % 60, 2));
    return text;
}

CQelString formatTimeOfDay(Entity* entity)
{
    ServerCore* server = entity ? entity->getServer() : nullptr;
    // The fallback is 12 seconds after midnight, not noon, hence "00:00".
    return ValueTimeSource::dayTimeText(server ? server->getDayTime() : 12.0);
}

CQelString ValueTimeSource::getString(Entity* entity)
{
    return m_showTime ? formatTimeOfDay(entity) : CQelString();
}

StringCreator::StringCreator(EntityClass* owner) : EntityModulContainer(owner) {}
StringCreator::~StringCreator() = default;

void StringCreator::addTime()
{
    m_sources.push_back(std::make_unique<ValueTimeSource>(true, false));
}

void StringCreator::addText(const CQelString& text)
{
    m_sources.push_back(std::make_unique<FixedStringSource>(text));
}

void StringCreator::addString(IValue<CQelString>* input)
{
    m_sources.push_back(std::make_unique<ValueStringSource>(input));
}

void StringCreator::addInt(IValue<int>* input)
{
    m_sources.push_back(std::make_unique<ValueIntSource>(input));
}

void StringCreator::addEnum(IValue<int>* input, const std::vector<CQelString>& texts)
{
    m_sources.push_back(std::make_unique<ValueEnumSource>(input, texts));
}

void StringCreator::addFloat(IValue<float>* input, int width, int precision)
{
    m_sources.push_back(std::make_unique<ValueFloatSource>(input, width, precision));
}

void StringCreator::addReadableFloat(IValue<float>* input, int decimals)
{
    m_sources.push_back(std::make_unique<ValueReadableFloatSource>(input, decimals));
}

void StringCreator::addBool(IValue<bool>* input, const CQelString& trueText, const CQelString& falseText)
{
    m_sources.push_back(std::make_unique<ValueBoolSource>(input, trueText, falseText));
}

CQelString StringCreator::getValue(Entity* entity)
{
    // A nested call builds its whole text in a local string, because the outer call is still using
    // m_text.
    if (m_building) {
        CQelString text;
        text.reserve(32);
        for (const auto& source : m_sources)
            source->appendString(entity, text);
        return text;
    }
    m_building = true;
    // Clears the flag on every way out, exceptions included; left set, it would send later calls
    // down the nested branch.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_building};
    // A text still held elsewhere stays as it is; this one gets a new buffer.
    if (m_text.getShareCount() > 1)
        m_text = CQelString();
    // The leading sources that write in place go through a local buffer,
    // copied once; the others append.
    constexpr int kInPlace = 128;
    char16_t units[kInPlace];
    int n = 0;
    size_t i = 0;
    for (; i < m_sources.size(); ++i) {
        // Each source sees only the room left: after 120 units it gets 8. On a refusal i is not
        // advanced, so the append loop starts with that same source and the order holds.
        const int written = m_sources[i]->writeUnits(entity, units + n, kInPlace - n);
        if (written < 0)
            break;
        n += written;
    }
    // Needed even when n is 0: m_text may still hold the previous result, and the loop below only
    // adds to it.
    m_text.assign(units, n);
    for (; i < m_sources.size(); ++i)
        m_sources[i]->appendString(entity, m_text);
    // Only this creator reaches its kept text.
    return m_text.ownerCopy();
}

} // namespace QelGame
