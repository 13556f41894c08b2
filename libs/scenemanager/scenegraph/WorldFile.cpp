#include "scenegraph/WorldFile.h"

#include <cstring>

#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "io/Stream.h"
#include "scenegraph/Group.h"
#include "scenegraph/World.h"

namespace {

// One buffer serves every chunk header: cleared once, so bytes 10 and 11
// stay zero; each chunk writes its tag and size over it.
class ChunkHeader {
public:
    ChunkHeader() { std::memset(m_bytes, 0, sizeof m_bytes); }
    void write(CStream* stream, const char* tag, int64_t size)
    {
        std::memcpy(m_bytes, tag, worldfile::kTagLength);
        const auto v = static_cast<uint32_t>(static_cast<int32_t>(size));
        for (int i = 0; i < 4; ++i)
            m_bytes[12 + i] = static_cast<uint8_t>(v >> (8 * i));
        stream->write(m_bytes, worldfile::kChunkHeaderSize);
    }

private:
    uint8_t m_bytes[worldfile::kChunkHeaderSize];
};

void writeTableHead(CStream* stream, int32_t count)
{
    stream->writeInt(count);
    const uint8_t zeros[12] = {};
    stream->write(zeros, sizeof zeros);
}

void writeMaterialTable(CStream* stream, C3DEngine* engine, int flags, int version)
{
    const int n = engine ? engine->getMaterialCount() : 0;
    writeTableHead(stream, n);
    for (int i = 0; i < n; ++i)
        if (CMaterial* m = engine->getMaterial(i))
            m->write(stream, flags, version);
}

// The payload's size from a counting pass; the stream's own size pass state
// is restored afterwards.
template <class Payload>
int64_t measure(CStream* stream, Payload payload)
{
    const bool wasCounting = stream->isCountOnly();
    const int64_t before = stream->getByteCount();
    stream->setCountOnly(true);
    stream->setByteCount(0);
    payload();
    const int64_t size = stream->getByteCount();
    stream->setByteCount(before);
    stream->setCountOnly(wasCounting);
    return size;
}

} // namespace

int CWorld::write(CStream* stream, int flags, int /*version*/)
{
    if (!stream)
        return 0;
    const int version = worldfile::kPayloadVersion;
    ChunkHeader header;

    uint8_t block[worldfile::kHeaderBlockSize] = {};
    std::memcpy(block, worldfile::kIdentifier, sizeof worldfile::kIdentifier);
    block[worldfile::kFileKindOffset] = worldfile::kFileKind;
    block[worldfile::kFormatOffset] = worldfile::kFormat;
    header.write(stream, worldfile::kHeaderTag, worldfile::kHeaderBlockSize);
    stream->write(block, sizeof block);

    auto model = [&] {
        if (m_mainGroup)
            m_mainGroup->write(stream, flags, version);
    };
    header.write(stream, worldfile::kModelTag, measure(stream, model));
    model();

    header.write(stream, worldfile::kExternalTag, worldfile::kTableHeadSize);
    writeTableHead(stream, 0);

    auto materials = [&] { writeMaterialTable(stream, m_engine, flags, version); };
    header.write(stream, worldfile::kMaterialTag, measure(stream, materials));
    materials();
    return 0;
}
