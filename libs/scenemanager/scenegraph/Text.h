// CText: a text object of the world object tree: a name, a body and the
// key/value map parsed from the body (lines "key=value" or "key:value";
// ";" comments and "[section]" lines have no effect). The body is stored as
// 8-bit text in Windows-1252.
#pragma once

#include <map>
#include <string>

#include "scenegraph/Object3D.h"
#include "text/QelString.h"

class CText : public C3DObject {
public:
    CText(CGroup* parent, CWorld* world) : C3DObject(parent, world) {}

    // Object code, second code, flags and name (version 10 on; before: flags
    // and a name in the old form), then int32 n and n bytes of body; then
    // parse. read returns kSceneReadOk, kSceneReadShort or kSceneReadBadValue.
    int read(CStream* stream, int flags, int version) override;
    // Characters without a Windows-1252 byte are written as '?'.
    int write(CStream* stream, int flags, int version) override;

    void parse();
    // The value of the key; empty when the map has none.
    CQelString getProperty(const CQelString& key) const;
    int getPropertyCount() const { return static_cast<int>(m_map.size()); }

    const CQelString& getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }
    const CQelString& getBody() const { return m_body; }
    void setBody(const CQelString& body) { m_body = body; }

    // The body can be this long (bytes) in a record.
    static constexpr int32_t kMaxBodyBytes = 16 << 20;

private:
    CQelString m_name{u"UK"};
    CQelString m_body;
    std::map<std::u16string, std::u16string> m_map;

public:
    // The value of the key into value and true; false, value untouched, when
    // the map has no such key (a null key included).
    bool getProperty(const char16_t* key, CQelString& value) const;
};

namespace scene_io {
// The old name form: a length byte n and a 50-byte field whose first n bytes
// (at most 50) are the name in Windows-1252.
bool readOldName(CStream* stream, CQelString& name);
} // namespace scene_io
