/*
 * Stores text records whose body is a byte count followed by Windows-1252 bytes, and answers key
 * look-ups from a map derived from that body. Reading converts the body to UTF-16 and then parses
 * it into the map, which both look-up overloads search. Writing emits the layout that reading
 * expects for versions above 9.
 */
#include "scenegraph/Text.h"

#include <algorithm>
#include <string>

#include "animation/Animation.h"
#include "core/Log.h"
#include "io/Stream.h"
#include "scenegraph/Group.h"
#include "text/TextConvert.h"

namespace scene_io {

bool readOldName(CStream* stream, CQelString& name)
{
    // One length byte plus 50 text bytes. The whole field is consumed even for a short name, so
    // the next read starts at the right place.
    uint8_t field[51];
    if (stream->read(field, 51) != 51)
        return false;
    // The cap keeps the view inside the array: a length byte of 200 yields 50 characters.
    const int n = std::min<int>(field[0], 50);
    const std::u16string text = cp1252ToUtf16(std::string_view(reinterpret_cast<const char*>(field + 1), n));
    name = CQelString();
    name.assign(text.c_str(), static_cast<int>(text.size()));
    return true;
}

} // namespace scene_io

namespace {

std::u16string_view view(const CQelString& s) { return std::u16string_view(s.c_str(), static_cast<size_t>(s.length())); }

} // namespace

int CText::write(CStream* stream, int flags, int version)
{
    C3DObject::write(stream, flags, version);
    writeStringVersioned(stream, m_name, version);
    // Converted first because the stored length counts these bytes, not the UTF-16 units of the
    // body.
    const std::string bytes = utf16ToCp1252(view(m_body));
    stream->writeInt(static_cast<int32_t>(bytes.size()));
    if (!bytes.empty())
        stream->write(bytes.data(), static_cast<int>(bytes.size()));
    return 0;
}

int CText::read(CStream* stream, int flags, int version)
{
    if (version > 9) {
        const int rc = C3DObject::read(stream, flags, version);
        if (rc != kSceneReadOk)
            return rc;
        readStringVersioned(stream, m_name, version);
    } else {
        // Up to version 9 the code and flags stand here without the base record. Locals keep the
        // object's own values intact if either read comes up short.
        SCode code = Code;
        int32_t objectFlags = 0;
        if (!scene_io::readCode(stream, &code, version) || !scene_io::readInt(stream, &objectFlags)) {
            qelLogLine("Text record is cut short");
            return kSceneReadShort;
        }
        Code = code;
        m_flags = static_cast<uint32_t>(objectFlags);
        if (version > 2)
            readStringVersioned(stream, m_name, version);
        else if (!scene_io::readOldName(stream, m_name)) {
            qelLogLine("Text record is cut short");
            return kSceneReadShort;
        }
    }
    int32_t n = 0;
    if (!scene_io::readInt(stream, &n)) {
        qelLogLine("Text record is cut short");
        return kSceneReadShort;
    }
    const int64_t left = qel_anim::bytesLeft(stream);
    // Checked before the allocation: a length of 500 with 120 bytes left is refused. When the
    // bytes left are unknown (negative), only the cap limits it.
    if (n < 0 || n > kMaxBodyBytes || (left >= 0 && n > left)) {
        qelLogLine("Text record: the body length " + std::to_string(n) + " does not fit the record");
        return kSceneReadBadValue;
    }
    std::string bytes(static_cast<size_t>(n), '\0');
    if (n > 0 && stream->read(bytes.data(), n) != n) {
        qelLogLine("Text record is cut short");
        return kSceneReadShort;
    }
    const std::u16string body = cp1252ToUtf16(bytes);
    m_body = CQelString();
    m_body.assign(body.c_str(), static_cast<int>(body.size()));
    // Must follow the body assignment. Earlier failures return before this, leaving the previous
    // body and map in place.
    parse();
    return kSceneReadOk;
}

// Rebuilds the map line by line; "a=1", CR LF, "b:2" gives a → 1 and b → 2. Lines starting with
// ';' or '[' and lines without a separator are skipped.
void CText::parse()
{
    m_map.clear();
    const std::u16string_view body = view(m_body);
    size_t i = 0;
    while (i < body.size()) {
        size_t end = i;
        while (end < body.size() && body[end] != u'\r' && body[end] != u'\n' && body[end] != 0)
            ++end;
        std::u16string_view line = body.substr(i, end - i);
        // The line end: CR LF counts once.
        i = end + 1;
        if (end < body.size() && body[end] == u'\r' && i < body.size() && body[i] == u'\n')
            ++i;
        // Only leading spaces are dropped. Those around the separator stay, so "a = 1" has the key
        // "a " and the value " 1".
        size_t start = 0;
        while (start < line.size() && line[start] == u' ')
            ++start;
        line = line.substr(start);
        if (line.empty() || line[0] == u';' || line[0] == u'[')
            continue;
        // An '=' anywhere wins over an earlier ':', so "a:b=c" splits into "a:b" and "c".
        size_t separator = line.find(u'=');
        if (separator == std::u16string_view::npos)
            separator = line.find(u':');
        if (separator == std::u16string_view::npos)
            continue;
        // A repeated key keeps its last value.
        m_map[std::u16string(line.substr(0, separator))] = std::u16string(line.substr(separator + 1));
    }
}

CText* CGroup::createText()
{
    auto* text = new CText(this, getWorld());
    addChild(text);
    return text;
}

// A missing key and an empty value both return an empty string; the overload below tells them
// apart.
CQelString CText::getProperty(const CQelString& key) const
{
    auto it = m_map.find(std::u16string(view(key)));
    if (it == m_map.end())
        return CQelString();
    CQelString value;
    value.assign(it->second.c_str(), static_cast<int>(it->second.size()));
    return value;
}

// ---------------------------------------------------------------------------
// The look-up the client uses on a group's entity information.
bool CText::getProperty(const char16_t* key, CQelString& value) const
{
    // Building a string from a null pointer is undefined. On false the caller's value is left
    // untouched.
    if (!key)
        return false;
    auto it = m_map.find(std::u16string(key));
    if (it == m_map.end())
        return false;
    value.assign(it->second.c_str(), static_cast<int>(it->second.size()));
    return true;
}
