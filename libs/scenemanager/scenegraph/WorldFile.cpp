/*
 * Writes a scene as a run of tagged, length-prefixed chunks and reads such files back into a group
 * and the engine's material list. Writing emits a header block, the model, an empty external table
 * and the material table, measuring the last payload sizes with a counting pass before their
 * headers go out. Reading takes kind and format from the header block, then hands each chunk to a
 * reader by its tag and moves to the end its length gives. A compressed file is unpacked into
 * memory and sent through the same chunk loop once more. Material codes that clash with loaded
 * ones are remapped in the model as the tables are read, so the material links are resolved only
 * after the last chunk.
 */
#include "scenegraph/WorldFile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "core/Log.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "io/FileSystem.h"
#include "io/MemoryStream.h"
#include "io/Stream.h"
#include "io/ZipBlock.h"
#include "system/LoadTimer.h"
#include "text/NumberFormat.h"
#include "text/TextFile.h"
#include "scenegraph/Vertices.h"
#include "scenegraph/Group.h"
#include "scenegraph/World.h"

namespace {

// One buffer serves every chunk header: cleared once, so bytes 10 and 11
// stay zero; each chunk writes its tag and size over it.
class ChunkHeader {
public:
    ChunkHeader() { std::memset(m_bytes, 0, sizeof m_bytes); }
    // The size goes into bytes 12 to 15, lowest byte first: 500 is 0x1F4 and is stored as F4 01 00
    // 00. chunkLength reads it back the same way, as a signed 32-bit value, so a size above
    // INT32_MAX has no valid form here.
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

// The twelve zero bytes must stay in step with beginMaterialTable, which reads the count and then
// twelve more bytes before the first entry.
void writeTableHead(CStream* stream, int32_t count)
{
    stream->writeInt(count);
    const uint8_t zeros[12] = {};
    stream->write(zeros, sizeof zeros);
}

void writeMaterialTable(CStream* stream, C3DEngine* engine, int flags, int version)
{
    // Without an engine the table is still written, with a count of 0, so the chunk keeps its
    // complete head.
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
    // The count so far is put back rather than added to, because the caller runs the payload
    // again. With 64 bytes counted and a payload of 500, this returns 500 and leaves the count at
    // 64, whether or not the stream was already counting.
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

// The version argument is ignored: the payloads are written with kPayloadVersion. The model chunk
// goes out before the material tables, so a reader meets material codes in the model before the
// materials themselves.
int CWorld::write(CStream* stream, int flags, int /*version*/)
{
    if (!stream)
        return 0;
    const int version = worldfile::kPayloadVersion;
    ChunkHeader header;

    // Bytes not set below stay zero. loadChunks picks the file kind and the format out of this
    // block at the same two offsets.
    uint8_t block[worldfile::kHeaderBlockSize] = {};
    std::memcpy(block, worldfile::kIdentifier, sizeof worldfile::kIdentifier);
    block[worldfile::kFileKindOffset] = worldfile::kFileKind;
    block[worldfile::kFormatOffset] = worldfile::kFormat;
    header.write(stream, worldfile::kHeaderTag, worldfile::kHeaderBlockSize);
    stream->write(block, sizeof block);

    // Without a main group this writes nothing, and the model chunk gets length 0.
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

// ---------------------------------------------------------------------------
// Reading chunk files.

namespace {

constexpr int kLengthOffset = 12;
constexpr int kCompressedMarkOffset = 6;
// An external material or .qelmat file larger than this is damaged.
constexpr int64_t kMaxMaterialFileBytes = 64LL << 20;

// The inverse of ChunkHeader::write. The bytes are joined as unsigned, so a top byte of 0x80 or
// more does not overflow the shift; it turns up as a negative length, which the callers test for.
// FF FF FF FF gives -1.
int32_t chunkLength(const uint8_t header[worldfile::kChunkHeaderSize])
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(header[kLengthOffset + i]) << (8 * i);
    return static_cast<int32_t>(v);
}

// Compares only as far as the prefix goes, so a tag may have anything after it. The prefix must be
// no longer than the header. MATER and MATEX differ in their fifth letter, so shortening either
// would let one branch take the other's chunks.
bool tagStarts(const uint8_t header[worldfile::kChunkHeaderSize], const char* prefix)
{
    for (int i = 0; prefix[i]; ++i)
        if (header[i] != static_cast<uint8_t>(prefix[i]))
            return false;
    return true;
}

// Seeks to an absolute position; false when it cannot be expressed.
bool seekTo(CStream* stream, int64_t position)
{
    // The stream's seek takes an int, so a larger position would be cut by the cast. The position
    // is read back afterwards because a stream may not reach the one asked for.
    if (position < 0 || position > INT32_MAX)
        return false;
    stream->seek(static_cast<int>(position), CStream::SeekSet);
    return stream->tellRead() == position;
}

// True when the stream has data left before the end of the chunk.
bool moreInChunk(CStream* stream, int64_t chunkEnd)
{
    // The list readers ask this before each entry, so a count larger than the data cannot keep
    // them looping past the chunk.
    return !stream->eof() && !stream->hasError() && stream->tellRead() < chunkEnd;
}

// The engine's list holds the material; engines whose removal does nothing
// keep it listed.
void removeEngineMaterial(C3DEngine* engine, CMaterial* material)
{
    if (engine && material)
        engine->removeMaterial(material);
}

// The 16 upper-case hex digits of the first eight code bytes, taken as one
// little-endian 64-bit value, and ".qelmat".
CQelString externalMaterialFileName(const SCode& code)
{
    uint8_t bytes[16];
    code.toBytes(bytes);
    uint64_t value = 0;
    // Starting from byte 7 makes byte 0 the lowest. Code bytes 01 02 03 04 05 06 07 08 give
    // 0x0807060504030201, so the file is named 0807060504030201.qelmat.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    CQelString name;
    setHex64(name, value, 16);
    name.append(u".qelmat");
    return name;
}

// A disk path (a map's own folder): the trusted route; the file is read
// whole, within the cap, and the record is read from memory.
int loadDiskMaterial(CMaterial* material, const CQelString& path)
{
    CFileSystem* fs = CFileSystem::getInstance();
    const int64_t size = fs->getDiskFileSize(path);
    // Four bytes is the least that can hold the version number read below. A negative size is
    // reported as a missing file, a size outside the range as a damaged one. The cap also keeps
    // the later cast of the size to int in range.
    if (size < 4 || size > kMaxMaterialFileBytes)
        return size < 0 ? CMaterial::kErrorMissing : CMaterial::kErrorDamaged;
    qel_refptr<CStream> file = fs->openDiskFile(path, 0);
    if (!file)
        return CMaterial::kErrorMissing;
    std::vector<uint8_t> bytes;
    if (!scene_io::readBlock(file.get(), bytes, size))
        return CMaterial::kErrorDamaged;
    qel_refptr<CMemoryStream> memory = new CMemoryStream(bytes.data(), static_cast<int>(bytes.size()), false);
    int32_t version = 0;
    if (!scene_io::readInt(memory.get(), &version))
        return CMaterial::kErrorDamaged;
    return material->read(memory.get(), 0, version);
}

// The mark on the first character decides the route. findFile returns paths that begin with the
// search folder, so a hit in a disk folder comes here with its mark still in front.
int loadMaterialFile(CMaterial* material, const CQelString& path)
{
    if (!path.isEmpty() && path.c_str()[0] == kDiskPathMark)
        return loadDiskMaterial(material, path);
    return material->loadFromFile(path);
}

// A material table's head: the count and twelve unused bytes. Unless they
// are kept, the engine's materials go. False when the head is short or there
// is no engine to take the table's materials.
bool beginMaterialTable(CStream* stream, C3DEngine* engine, int flags, int32_t* count)
{
    uint8_t rest[12];
    if (!scene_io::readInt(stream, count) || !scene_io::readExact(stream, rest, sizeof rest) || !engine)
        return false;
    // Clearing waits until the whole head has been read, so a table cut off in its head leaves the
    // engine's materials as they were.
    if (!(flags & CWorld::kLoadKeepMaterials))
        engine->clearMaterials();
    return true;
}

// A stored material code that the loaded model must use as another: changed
// in the model and remembered for what is read later.
void remapMaterialCode(CWorld* world, CGroup* target, const SCode& stored, const SCode& replacement)
{
    target->replaceMaterialCodeRecursive(stored, replacement);
    world->rememberMaterialRemap(stored, replacement);
}

} // namespace

void CWorld::addSearchPath(const CQelString& folder)
{
    CQelString copy = folder;
    copy.detach();
    m_searchFolders.push_back(copy);
}

// An empty entry makes findFile try the name with no folder in front, at this entry's place in the
// search order.
void CWorld::addRootSearchPath() { m_searchFolders.emplace_back(); }

// Folders are tried in the order they were added and the first hit wins. An empty result means
// that the name was refused or that no folder has the file; callers then fall back to a path of
// their own.
CQelString CWorld::findFile(const CQelString& name)
{
    // Names come from maps, models and material files: content names only.
    CQelString checked;
    if (!normaliseContentName(name, checked))
        return CQelString();
    CFileSystem* fs = CFileSystem::getInstance();
    for (const CQelString& folder : m_searchFolders) {
        CQelString candidate = folder;
        candidate.detach();
        if (folder.length() > 2)
            candidate.append(u"/");
        candidate.append(name);
        candidate.replaceChar(u'\\', u'/');
        // Each folder is checked with the file system call for its kind, so disk folders and
        // content folders can be mixed in one list.
        const bool disk = !folder.isEmpty() && folder.c_str()[0] == kDiskPathMark;
        if (disk ? fs->diskFileExists(candidate) : fs->fileExists(candidate))
            return candidate;
    }
    return CQelString();
}

int CWorld::loadFile(CStream* stream, CGroup* target, int flags)
{
    return loadChunks(stream, target, flags, false);
}

int CWorld::loadChunks(CStream* stream, CGroup* target, int flags, bool insideCompressed)
{
    // Shared groups are dropped before any check, so this happens even when the call returns
    // early.
    clearSharedGroups();
    if (!target)
        target = m_mainGroup;
    if (!stream || !target)
        return kLoadNoHeader;

    uint8_t header[worldfile::kChunkHeaderSize];
    // The length is preset to -1 so that a short read shows up as a missing header. If the stream
    // ends before byte 15, the sign bit stays set and the length is negative. The zeros elsewhere
    // keep a stale 'C' out of the compression mark.
    std::memset(header, 0, sizeof header);
    std::memset(header + kLengthOffset, 0xFF, 4);
    stream->read(header, worldfile::kChunkHeaderSize);
    if (header[kCompressedMarkOffset] == 'C') {
        if (insideCompressed) {
            qelLogLine("World file: a compressed file inside a compressed file is refused");
            return kLoadDamaged;
        }
        return loadCompressedFile(stream, target, flags, header);
    }
    const int32_t headerLength = chunkLength(header);
    if (headerLength < 0)
        return kLoadNoHeader;

    // The header block: at most the area, the rest skipped.
    std::vector<uint8_t> area(kHeaderAreaSize, 0);
    const int64_t blockStart = stream->tellRead();
    const int wanted = std::min<int>(headerLength, kHeaderAreaSize);
    stream->read(area.data(), wanted);
    if (headerLength > kHeaderAreaSize)
        seekTo(stream, blockStart + headerLength);
    if (area[worldfile::kFileKindOffset] == 2)
        flags |= kLoadSecondVertexRecord;
    // The stored format is one below the version that the readers expect: a stored 3 is read as
    // version 4.
    const int version = area[worldfile::kFormatOffset] + 1;

    bool incomplete = false;
    while (true) {
        // Fewer bytes than a full chunk header is the normal end of the file, not an error.
        if (stream->read(header, worldfile::kChunkHeaderSize) < worldfile::kChunkHeaderSize)
            break;
        const int32_t length = chunkLength(header);
        // A negative length would go backwards: the load ends here.
        if (length < 0)
            break;
        const int64_t bodyStart = stream->tellRead();
        // Added in 64 bits, so a large length near the end of a large file cannot wrap to a
        // negative position; seekTo then refuses what does not fit.
        const int64_t bodyEnd = bodyStart + length;
        if (tagStarts(header, "MOD")) {
            CTimeMeasurementScope measure;
            measure.start(CCentralTimeMeasurement::KindModel);
            // A refused model does not end the loop. The seek below moves to the chunk's end
            // wherever the reader stopped, the later chunks are still read, and the result becomes
            // kLoadIncomplete.
            if (target->read(stream, flags, version) != kSceneReadOk) {
                qelLogLine("World file: the model record was refused; what came before it is kept");
                incomplete = true;
            }
            measure.stop();
        } else if (tagStarts(header, "MATER")) {
            if (!(flags & kLoadSkipMaterials))
                readMaterialList(stream, target, flags, version, bodyEnd);
        } else if (tagStarts(header, "MATEX")) {
            if (!(flags & kLoadSkipMaterials))
                readExternalMaterialList(stream, target, flags, version, bodyEnd);
        } else if (tagStarts(header, "S") || tagStarts(header, "O") || tagStarts(header, "U")) {
            CTimeMeasurementScope measure;
            if (m_soundEngine)
                measure.start(CCentralTimeMeasurement::KindSound);
            if (m_soundEngine)
                measure.stop();
        }
        // Every chunk ends where its length says.
        if (stream->tellRead() != bodyEnd && !seekTo(stream, bodyEnd))
            break;
        if (stream->eof() || stream->hasError())
            break;
    }

    // Every way out of the loop leads here, so a file that ends early is finished like a whole
    // one. The materials must be resolved after the loop, since the tables may follow the model
    // that uses them.
    CTimeMeasurementScope measure;
    measure.start(CCentralTimeMeasurement::KindModel);
    target->resolveMaterialsRecursive();
    target->updateBoundingBox();
    SAnimationMessage link;
    link.code = 7;
    link.time = 0.0;
    link.count = 0;
    link.animationCode = nullptr;
    target->handleAnimationMessage(link);
    SAnimationMessage refresh = link;
    refresh.code = 8;
    target->handleAnimationMessage(refresh);
    resolveMaterialBindings();
    measure.stop();
    return incomplete ? kLoadIncomplete : kLoadOk;
}

// Each material is created in the engine first and then filled, so every path that gives it up
// must also remove it. Materials read before a bad record stay.
void CWorld::readMaterialList(CStream* stream, CGroup* target, int flags, int version, int64_t chunkEnd)
{
    int32_t count = 0;
    if (!beginMaterialTable(stream, m_engine, flags, &count))
        return;
    for (int32_t i = 0; i < count; ++i) {
        // Never a material after the end of the data.
        if (!moreInChunk(stream, chunkEnd))
            break;
        CMaterial* m = m_engine->createMaterial();
        if (!m)
            break;
        const int rc = m->read(stream, 0, version);
        // After a failed record, or one that ran past the chunk, the start of the next one is
        // unknown, so the list ends here.
        if (rc < 0 || stream->tellRead() > chunkEnd) {
            removeEngineMaterial(m_engine, m);
            break;
        }
        CMaterial* sameCode = findMaterialByIdLinear(m->getId(), m_engine);
        // The new material is already in the engine's list, so both searches may find the material
        // itself; only a different one counts as a clash. If the engine has "oak" with code A, a
        // second "oak" with code A is dropped for the first, while a "pine" with code A gets a
        // fresh code, provided no other "pine" is found.
        if (sameCode && sameCode != m) {
            CMaterial* sameName = m->getName().isEmpty() ? nullptr : findMaterialByNameLinear(m->getName(), m_engine);
            if (sameName && sameName != m) {
                // A copy of a material already there.
                remapMaterialCode(this, target, m->getId(), sameName->getId());
                removeEngineMaterial(m_engine, m);
                continue;
            }
            // The code is taken by another material: a new code.
            const SCode fresh = createCode();
            // The remap needs the old code, so it must run before setId replaces it.
            remapMaterialCode(this, target, m->getId(), fresh);
            m->setId(fresh);
        }
        // Copies dropped above never reach the callback; a renumbered material is reported with
        // its final code.
        if (m_worldDataCallback)
            m_worldDataCallback->materialLoaded(m);
    }
}

// Each entry holds only a name and a code; the material itself is loaded from a file named after
// them. A clash of codes is settled before loading, by reusing a material of the same name or by
// giving out a fresh code.
void CWorld::readExternalMaterialList(CStream* stream, CGroup* target, int flags, int version, int64_t chunkEnd)
{
    int32_t count = 0;
    if (!beginMaterialTable(stream, m_engine, flags, &count))
        return;
    for (int32_t i = 0; i < count; ++i) {
        if (!moreInChunk(stream, chunkEnd))
            break;
        CQelString name;
        SCode code;
        readStringVersioned(stream, name, version);
        const int64_t before = stream->tellRead();
        readCodeVersioned(stream, &code, version);
        // If reading the code did not move the stream, the data has ended and the code was not
        // filled from the file, so the entry is not used.
        if (stream->tellRead() == before || stream->tellRead() > chunkEnd)
            break;
        // Only the copy is changed for use in file names. The name as stored is still needed for
        // the search by name below.
        CQelString safeName = name;
        safeName.detach();
        makeFileNameSafe(safeName);
        const CQelString hexName = externalMaterialFileName(code);
        if (findMaterialByIdLinear(code, m_engine)) {
            CMaterial* sameName = name.isEmpty() ? nullptr : findMaterialByNameLinear(name, m_engine);
            if (sameName) {
                remapMaterialCode(this, target, code, sameName->getId());
                continue;
            }
            const SCode fresh = createCode();
            remapMaterialCode(this, target, code, fresh);
            CMaterial* m = m_engine->createMaterial();
            const CQelString fileName = safeName + hexName;
            CQelString path = findFile(fileName);
            if (path.isEmpty())
                path = fileName;
            loadMaterialFile(m, path);
            // Set after the load, because the record in the file brings a code of its own that
            // would replace the fresh one.
            m->setId(fresh);
        } else {
            CMaterial* m = m_engine->createMaterial();
            m->setId(code);
            CQelString path = findFile(hexName);
            if (path.isEmpty())
                path = safeName + hexName;
            loadMaterialFile(m, path);
            // The file's record carries its own code: the list's code stays.
            m->setId(code);
        }
    }
}

// In a compressed file the header's length field holds the unpacked size. A 32-bit packed length
// follows, then that many bytes of zlib data. All lengths are checked before the target is
// touched.
int CWorld::loadCompressedFile(CStream* stream, CGroup* target, int flags, const uint8_t header[16])
{
    const int64_t expanded = chunkLength(header);
    int32_t packed = 0;
    if (!scene_io::readInt(stream, &packed) || packed <= 0) {
        qelLogLine("World file: the compressed length is damaged; nothing is loaded");
        return kLoadDamaged;
    }
    // Checked before the buffer is allocated, so a small file cannot ask for an output far beyond
    // what its packed bytes could expand to. Testing for zero and below first keeps the unsigned
    // cast from turning a negative length into a huge one.
    if (expanded <= 0 || static_cast<uint64_t>(expanded) > static_cast<uint64_t>(packed) * qel_voxelbox::kMaxInflateRatio) {
        qelLogLine("World file: the uncompressed length " + std::to_string(expanded) +
                   " does not fit the compressed data; nothing is loaded");
        return kLoadDamaged;
    }
    const int64_t left = scene_io::bytesLeft(stream);
    std::vector<uint8_t> source;
    // A negative count from bytesLeft skips the comparison; readBlock then has to find out whether
    // the data is all there.
    if ((left >= 0 && packed > left) || !scene_io::readBlock(stream, source, packed)) {
        qelLogLine("World file: the compressed data is shorter than its length; nothing is loaded");
        return kLoadDamaged;
    }
    std::vector<uint8_t> data(static_cast<size_t>(expanded));
    // Goes in as the room in the buffer and comes back as the bytes written. Output shorter than
    // announced is refused too, as the rest of the buffer would be zeros read as chunks.
    uint64_t produced = data.size();
    const int rc = zipUncompress(data.data(), &produced, source.data(), static_cast<uint32_t>(source.size()));
    if (rc != 0 || produced != static_cast<uint64_t>(expanded)) {
        qelLogLine("World file: the compressed data is damaged (zlib " + std::to_string(rc) +
                   "); nothing is loaded");
        return kLoadDamaged;
    }
    qel_refptr<CMemoryStream> memory = new CMemoryStream(data.data(), static_cast<int>(data.size()), false);
    // Another compressed file inside is refused before anything is read.
    if (data.size() > static_cast<size_t>(kCompressedMarkOffset) && data[kCompressedMarkOffset] == 'C') {
        qelLogLine("World file: a compressed file inside a compressed file is refused");
        return kLoadDamaged;
    }
    // The unpacked bytes start with a header block of their own, so the loop begins afresh on
    // them. The buffer lives until this call returns, which covers all reading from the memory
    // stream.
    return loadChunks(memory.get(), target, flags, true);
}
