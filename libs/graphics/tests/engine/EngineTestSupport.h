// Record building for the engine suites: a byte writer through the stream
// codec, and the fixed parts of material records of every version.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "io/MemoryStream.h"
#include "text/QelString.h"

namespace engine_test {

// Collects a record in memory; every value goes through CStream's writers.
class RecordBuilder {
public:
    RecordBuilder() : m_stream(new CMemoryStream()) {}

    RecordBuilder& i32(int32_t v) { return (m_stream->writeInt(v), *this); }
    RecordBuilder& i16(int16_t v) { return (m_stream->writeShort(v), *this); }
    RecordBuilder& u8(uint8_t v) { return (m_stream->writeUChar(v), *this); }
    RecordBuilder& f32(float v) { return (m_stream->writeFloat(v), *this); }
    RecordBuilder& f64(double v) { return (m_stream->writeDouble(v), *this); }
    RecordBuilder& raw(const std::vector<uint8_t>& bytes)
    {
        m_stream->write(bytes.data(), static_cast<int>(bytes.size()));
        return *this;
    }
    RecordBuilder& zeros(int n) { return raw(std::vector<uint8_t>(static_cast<size_t>(n), 0)); }
    // int32 length, then UTF-16 units (version 12 and above) or bytes.
    RecordBuilder& text(const std::u16string& s, int version = 18)
    {
        i32(static_cast<int32_t>(s.size()));
        for (char16_t c : s) {
            if (version >= 12)
                m_stream->writeUShort(static_cast<uint16_t>(c));
            else
                u8(static_cast<uint8_t>(c));
        }
        return *this;
    }
    // Short colour form: a byte 0 and four floats.
    RecordBuilder& colour(float r = 1, float g = 1, float b = 1, float a = 1)
    {
        return u8(0).f32(r).f32(g).f32(b).f32(a);
    }
    // An animated float without animations.
    RecordBuilder& value(double v) { return u8(0).f64(v); }

    // Fields 1 to 9 of a material record up to (not including) the textures,
    // for version v with the given flags and name; colour alpha as given.
    RecordBuilder& materialHead(int v, int32_t flags, const std::u16string& name, float alpha = 1.0f)
    {
        if (v == 1)
            u8(static_cast<uint8_t>(flags));
        else
            i32(flags);
        colour(1, 1, 1, alpha);
        std::vector<uint8_t> id(v > 10 ? 16 : 8);
        for (size_t i = 0; i < id.size(); ++i)
            id[i] = static_cast<uint8_t>(0x40 + i);
        raw(id);
        if (v <= 2) {
            u8(static_cast<uint8_t>(name.size()));
            std::vector<uint8_t> chars(20, 0);
            for (size_t i = 0; i < name.size() && i < 20; ++i)
                chars[i] = static_cast<uint8_t>(name[i]);
            raw(chars);
        } else {
            text(name, v);
        }
        if (v > 16)
            text(u"", v);
        i32(808);
        for (int i = 0; i < 4; ++i)
            colour();
        value(0.0);
        return zeros(4);
    }
    // Texture record fields 2 to 16 (the legacy layout of one texture).
    RecordBuilder& textureHead(int32_t w, int32_t h, uint8_t format = 4, uint8_t wrapS = 1, uint8_t wrapT = 1)
    {
        i32(w).i32(h).i32(1).u8(0).u8(1).u8(wrapS).u8(wrapT);
        i32(0).i32(0).i32(2).u8(0).u8(format).u8(0).u8(0);
        return colour(0, 0, 0, 1);
    }
    // A whole texture record of version v.
    RecordBuilder& texture(int v, const std::u16string& name, int32_t w, int32_t h, bool fromFile,
                           const std::u16string& file = u"", float height = 8.0f, uint8_t format = 4)
    {
        i32(0).textureHead(w, h, format).text(name, v);
        if (v >= 15)
            text(file, v).u8(fromFile ? 1 : 0);
        if (v >= 16)
            f32(height);
        return *this;
    }

    std::vector<uint8_t> bytes() const
    {
        const auto* data = static_cast<const uint8_t*>(m_stream->getData());
        return std::vector<uint8_t>(data, data + m_stream->getSize());
    }
    // A fresh stream over the bytes, positioned at the start.
    qel_refptr<CMemoryStream> stream() const
    {
        auto* s = new CMemoryStream();
        const std::vector<uint8_t> b = bytes();
        s->write(b.data(), static_cast<int>(b.size()));
        s->seek(0, CStream::SeekSet);
        return s;
    }

private:
    qel_refptr<CMemoryStream> m_stream;
};

inline qel_refptr<CMemoryStream> streamOf(const std::vector<uint8_t>& bytes)
{
    auto* s = new CMemoryStream();
    s->write(bytes.data(), static_cast<int>(bytes.size()));
    s->seek(0, CStream::SeekSet);
    return s;
}

inline std::vector<uint8_t> bytesOf(CMemoryStream* s)
{
    const auto* data = static_cast<const uint8_t*>(s->getData());
    return std::vector<uint8_t>(data, data + s->getSize());
}

} // namespace engine_test
