/*
 * Holds the engine material's state and moves it between memory and two forms: a versioned binary
 * record, read straight from a stream or from a cache file, and a node tree of named properties.
 * The path for a file is loadFromFile, then read, then readBody, after which the transparency is
 * worked out and the change flags are set. The writer emits fields in the order in which readBody
 * expects them, so the two have to change together. A material also sits in the engine's name and
 * id maps. These must be changed before the key held in the material is overwritten, because the
 * old key is what finds the entry.
 */
#include "engine/Material.h"

#include <cstring>
#include <string>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "core/Endian.h"
#include "core/Log.h"
#include "engine/Engine3D.h"
#include "engine/RecordIO.h"
#include "engine/Texture.h"
#include "io/FileSystem.h"
#include "io/MemoryStream.h"
#include "io/XNode.h"
#include "objects/PhysicObject.h"
#include "resource/BitmapReference.h"
#include "resource/ResourceController.h"
#include "text/TextConvert.h"

using engine_io::CRecordReader;

namespace {

const CQelString kUnknown(u"UNKNOWN");

// Materials with an empty name or the placeholder name stay out of the engine's name map. setName
// applies this test to the old name and to the new one, so both steps agree on who has an entry.
bool isRegisteredName(const CQelString& name) { return !name.isEmpty() && !name.equals(kUnknown); }

// Smallest stored sizes, used to test counts against the bytes left.
constexpr int64_t kMinTextureRecord = 61;
constexpr int64_t kMinLayerRecord = 31;
constexpr int64_t kMinStageRecord = 111;
// Largest material cache file that is read into memory.
constexpr int64_t kMaxMaterialFile = 256 << 20;

void logDamaged(const char* what)
{
    std::string line = "Material record damaged: ";
    line += what;
    qelLogLine(line);
}

} // namespace

// The starting id is the shared default and the name is the placeholder, so a new material has no
// entry in the name map until setName gives it a real name.
CMaterial::CMaterial(C3DEngine* engine) : m_name(u"UNKNOWN"), m_id(defaultId()), m_engine(engine)
{
    textures.m_owning = true;
    layers.m_owning = true;
    stages.m_owning = true;
    colour.setComponents(1, 1, 1, 1);
    colour2.setComponents(0.9f, 0.9f, 0.9f, 1);
    colour3.setComponents(0.9f, 0.9f, 0.9f, 1);
    colour4.setComponents(0, 0, 0, 1);
    colour5.setComponents(0, 0, 0, 1);
    for (CVector4Class* c : {&colour2, &colour3, &colour4, &colour5})
        c->setValueInfo(this, 100);
    shininess.setValueInfo(this, 101);
    for (CVector4Class* c : {&colour, &colour2, &colour3, &colour4, &colour5})
        for (CAnimationValueClass_float* v : {&c->x, &c->y, &c->z, &c->w})
            v->setAnimated(true);
    shininess.setAnimated(true);
    shininess.setValue(0.0f);
    // The block holds 11 entries of four bytes, 44 in all. The type belongs to the index, not to
    // the storage: 0 to 3 and 7 to 9 are set as floats here, 4 to 6 and 10 as integers, and a
    // reader has to use the matching accessor.
    setParamFloat(0, 0.0f);
    setParamFloat(1, 1.0f);
    setParamFloat(2, 0.5f);
    setParamFloat(3, 7.0f);
    setParamInt(4, 0);
    setParamInt(5, 255);
    setParamInt(6, 0);
    setParamFloat(7, 24.0f);
    setParamFloat(8, 1024.0f);
    setParamFloat(9, 1.0f);
    setParamInt(10, 0);
    // Comes last, so the engine is handed a material whose defaults are all in place.
    if (m_engine)
        m_engine->attachMaterial(this);
}

void CMaterial::setPhysicsMaterial(CQelPHMaterial* material) { m_physicsMaterial = material; }

CMaterial::~CMaterial()
{
    textures.clear();
    layers.clear();
    stages.clear();
    // After detachEngine the pointer is null and the maps are left alone.
    if (m_engine) {
        unregisterId();
        // An empty name is not a registered one, so this takes the entry out of the name map and
        // adds none. It has to happen before the engine lets go of the material.
        setName(CQelString());
        m_engine->detachMaterial(this);
    }
    for (auto& r : renderSlots)
        r.release();
    for (auto& r : renderReference)
        r.release();
}

SCode CMaterial::defaultId()
{
    // New materials start with the same id, so one id can belong to many of them. Lookups in the
    // id map therefore compare the material pointer as well as the key.
    static const uint8_t stored[16] = {0xb1, 0x00, 0xef, 0x8b, 0x6e, 0x83, 0x89, 0x4b,
                                       0xb2, 0xd9, 0x88, 0x2f, 0xe4, 0xe9, 0x10, 0xe1};
    return SCode::fromBytes(stored);
}

float CMaterial::paramFloat(int index) const
{
    // Index 10 reads bytes 40 to 43, the last four of the block. An index outside 0 to 10 gives
    // zero here and is ignored by the setters.
    return (index >= 0 && index < 11) ? qel_le::get<float>(parameterBlock + 4 * index) : 0.0f;
}
int32_t CMaterial::paramInt(int index) const
{
    return (index >= 0 && index < 11) ? qel_le::get<int32_t>(parameterBlock + 4 * index) : 0;
}
void CMaterial::setParamFloat(int index, float value)
{
    if (index >= 0 && index < 11)
        qel_le::put<float>(parameterBlock + 4 * index, value);
}
void CMaterial::setParamInt(int index, int32_t value)
{
    if (index >= 0 && index < 11)
        qel_le::put<int32_t>(parameterBlock + 4 * index, value);
}

int CMaterial::getStageCount() { return stages.getCount(); }

CSimpleTexture* CMaterial::getTexture(int index) const
{
    // An index out of range gives null, so callers may probe without checking the count. The list
    // keeps ownership of what is returned.
    return (index >= 0 && index < textures.getCount()) ? static_cast<CSimpleTexture*>(textures[index]) : nullptr;
}
COneTexture* CMaterial::getLayer(int index) const
{
    return (index >= 0 && index < layers.getCount()) ? static_cast<COneTexture*>(layers[index]) : nullptr;
}
COneStage* CMaterial::getStage(int index) const
{
    return (index >= 0 && index < stages.getCount()) ? static_cast<COneStage*>(stages[index]) : nullptr;
}

void CMaterial::setName(const CQelString& name)
{
    if (m_name.equals(name))
        return;
    if (m_engine && isRegisteredName(m_name)) {
        // Several materials may share a name, so the entry to erase is the one that points to this
        // material. The search uses the old name and must finish before m_name changes.
        auto& map = m_engine->nameMap();
        auto range = map.equal_range(m_name);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == this) {
                map.erase(it);
                break;
            }
    }
    m_name = name;
    m_name.detach();
    if (m_engine && isRegisteredName(m_name))
        m_engine->nameMap().emplace(m_name, this);
}

// Takes only this material's own entry from the id map and tells whether there was one; setId
// relies on that answer. The search uses the current m_id, so it has to run before the id is
// replaced.
bool CMaterial::unregisterId()
{
    if (!m_engine)
        return false;
    auto& map = m_engine->idMap();
    auto range = map.equal_range(m_id);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == this) {
            map.erase(it);
            return true;
        }
    return false;
}

void CMaterial::setId(const SCode& id)
{
    if (compareCode(m_id, id))
        return;
    // The new id is entered only if the old one was in the map. A material that was not listed
    // stays unlisted and merely changes its id.
    if (unregisterId())
        m_engine->idMap().emplace(id, this);
    m_id = id;
}

// Compares names in list order, so with duplicate names the first texture wins.
CSimpleTexture* CMaterial::findTexture(const CQelString& name)
{
    for (int i = 0; i < textures.getCount(); ++i) {
        auto* t = static_cast<CSimpleTexture*>(textures[i]);
        if (t && t->name.equals(name))
            return t;
    }
    return nullptr;
}

CSimpleTexture* CMaterial::getOrCreateTexture(const CQelString& name)
{
    if (CSimpleTexture* t = findTexture(name))
        return t;
    // The new texture goes into the owning list; the caller gets a borrowed pointer that ends with
    // the list entry.
    auto* t = new CSimpleTexture(this);
    t->name = name;
    textures.add(t);
    return t;
}

// Derives the transparent flag from the other fields, so it has to run again after one of them
// changes; read does this itself.
void CMaterial::updateTransparency()
{
    bool result;
    if (flags & FlagBlendCodes) {
        // With blend codes present they alone decide, and only the pair 1 and 0 counts as opaque.
        // The colour's alpha is not looked at.
        result = !(blendSource == 1 && blendDestination == 0);
    } else {
        result = false;
        // With flags 0x1 and an alpha of 0.5 the material is transparent; with flags 0x3 the same
        // alpha is ignored. The texture test below applies in either case.
        if (colour.w.getValue() != 1.0f && !(flags & FlagAlphaNotTransparent))
            result = true;
        if (flags & FlagEmbeddedPixels) {
            CSimpleTexture* t = findTexture(CQelString(u"TEXTURE"));
            if (t && t->format == 5)
                result = true;
        }
    }
    // Placed last so that the override beats each of the reasons above.
    if (opaqueOverride)
        result = false;
    transparent = result;
}

// Changes the first three components from their starting 0, 1, 0 to 0, 0, 1 and leaves the fourth
// as it is. Materials with embedded pixels keep the axis they have.
void CMaterial::resetAxis()
{
    if (flags & FlagEmbeddedPixels)
        return;
    axis[0] = 0.0f;
    axis[1] = 0.0f;
    axis[2] = 1.0f;
}

void CMaterial::setNameFromRecord(const CQelString& name)
{
    setName(name);
    // Both flags are set again first, so a second read does not inherit the result of an earlier
    // name. The name "&sky" ends with plainNameA true, plainNameB false and sky true; plain "sky"
    // leaves both flags true.
    plainNameA = true;
    plainNameB = true;
    if (name.startsWith(CQelString(u"{")))
        plainNameA = false;
    if (name.startsWith(CQelString(u"&")))
        plainNameB = false;
    sky = name.equals(CQelString(u"&sky")) || name.equals(CQelString(u"sky"));
}

int CMaterial::read(CStream* stream, int /*flags*/, int version)
{
    if (!stream)
        return kErrorDamaged;
    if (version < 1 || version > kNewestVersion) {
        qelLogLine("Material record of an unknown version refused");
        return kErrorVersion;
    }
    // The old textures go before the body is read, since readBody appends to the list.
    textures.clear();
    const int rc = readBody(stream, version);
    // Runs after a failed read too, so the transparency and the change flags match whatever fields
    // were taken over before the error.
    updateTransparency();
    markDirty();
    return rc;
}

// Reads the fields strictly in stored order, with the version choosing the layout. Each failure
// logs the part that broke and returns at once, leaving the earlier fields with their new values.
int CMaterial::readBody(CStream* stream, int v)
{
    CRecordReader in(stream);
    // Version 1 stores the flags in one byte, later versions in four. They decide which optional
    // parts follow, so they must be known before anything else is read.
    flags = (v == 1) ? static_cast<int32_t>(in.i8()) : in.i32();
    if (!in.ok() || colour.read(stream, 0, 0) != 0) {
        logDamaged("head");
        return kErrorDamaged;
    }

    // Ids take 16 bytes from version 11 on and 8 up to version 10. The room is tested first
    // because the result of readCodeVersioned is not looked at.
    const int codeBytes = v > 10 ? 16 : 8;
    if (!in.fits(codeBytes, 1, 16)) {
        logDamaged("id");
        return kErrorDamaged;
    }
    SCode id;
    readCodeVersioned(stream, &id, v);
    // A record without an id falls back to the default, so a null id never reaches setId from
    // here.
    if (id.isNull())
        id = defaultId();
    setId(id);

    CQelString name;
    if (v <= 2) {
        // Versions 1 and 2 use a fixed field of 21 bytes: a length and 20 characters. All 21 are
        // consumed whatever the length says, or the next field would start at the wrong place.
        uint8_t raw[21] = {};
        if (!in.bytes(raw, 21)) {
            logDamaged("name");
            return kErrorDamaged;
        }
        // The length byte may claim more than the 20 stored characters.
        int n = raw[0] > 20 ? 20 : raw[0];
        // The text also ends at the first zero byte. A length byte of 25 over "rock" padded with
        // zeros gives n = 20 and end = 4.
        int end = 0;
        while (end < n && raw[1 + end] != 0)
            ++end;
        std::u16string units = cp1252ToUtf16(std::string_view(reinterpret_cast<const char*>(raw + 1), end));
        name.assign(units.data(), static_cast<int>(units.size()));
    } else if (!in.string(name, v)) {
        logDamaged("name");
        return kErrorDamaged;
    }
    setNameFromRecord(name);

    // Present from version 17 on; the writer uses the same limit.
    if (v > 16 && !in.string(secondText, v)) {
        logDamaged("second text");
        return kErrorDamaged;
    }
    recordTag = in.i32();
    if (!in.ok()) {
        logDamaged("record tag");
        return kErrorDamaged;
    }
    for (CVector4Class* c : {&colour2, &colour3, &colour4, &colour5})
        if (c->read(stream, 0, 0) != 0) {
            logDamaged("colours");
            return kErrorDamaged;
        }
    // The four bytes are kept without being interpreted, and write puts them back unchanged.
    if (shininess.read(stream, 0, 0) != 0 || !in.bytes(storedWord, 4)) {
        logDamaged("shininess");
        return kErrorDamaged;
    }

    // Before version 10 a record has exactly one texture and no count. It gets the name "TEXTURE",
    // under which updateTransparency and the render modes look it up.
    if (v < 10) {
        auto* t = new CSimpleTexture(this);
        t->name = CQelString(u"TEXTURE");
        textures.add(t);
        if (t->readHead(stream) != 0) {
            logDamaged("texture");
            return kErrorDamaged;
        }
        if ((flags & FlagEmbeddedPixels) && t->readEmbeddedPixels(stream, true) != 0) {
            logDamaged("texture pixels");
            return kErrorDamaged;
        }
    } else {
        const int32_t count = in.i32();
        // A count is believed only if that many smallest records could still follow: 10 textures
        // need at least 610 bytes. This stops a damaged count before memory is set aside for it.
        if (!in.fits(count, kMinTextureRecord, engine_limits::kMaxListCount)) {
            logDamaged("texture count");
            return kErrorDamaged;
        }
        engine_io::CListGrowth growth_textures(textures, count);
        for (int32_t i = 0; i < count; ++i) {
            auto* t = new CSimpleTexture(this);
            // Added before it is read, so the owning list already holds the texture if the read
            // fails and nothing leaks.
            textures.add(t);
            // Happens once, and only when there is a first texture; a count of zero leaves the
            // axis alone.
            if (i == 0)
                resetAxis();
            if (t->read(stream, 0, v) != 0) {
                logDamaged("texture");
                return kErrorDamaged;
            }
        }
    }

    if (flags & FlagLayers) {
        // Without this a second read into the same material would append to the old lists.
        layers.clear();
        stages.clear();
        // This integer is read only to step over it; write stores 0 in its place.
        in.i32();
        const int32_t layerCount = in.i32();
        if (!in.fits(layerCount, kMinLayerRecord, engine_limits::kMaxListCount)) {
            logDamaged("layer count");
            return kErrorDamaged;
        }
        engine_io::CListGrowth growth_layers(layers, layerCount);
        for (int32_t i = 0; i < layerCount; ++i) {
            auto* layer = new COneTexture(this);
            // The same order as for textures: the list owns the object before its read can fail.
            layers.add(layer);
            if (layer->read(stream, 0, v) != 0) {
                logDamaged("layer");
                return kErrorDamaged;
            }
        }
        const int32_t stageCount = in.i32();
        if (!in.fits(stageCount, kMinStageRecord, engine_limits::kMaxListCount)) {
            logDamaged("stage count");
            return kErrorDamaged;
        }
        engine_io::CListGrowth growth_stages(stages, stageCount);
        for (int32_t i = 0; i < stageCount; ++i) {
            auto* stage = new COneStage(this);
            stages.add(stage);
            if (stage->read(stream, 0, v) != 0) {
                logDamaged("stage");
                return kErrorDamaged;
            }
        }
    }

    if (flags & FlagBlendCodes) {
        // Not checked one by one; the test at the end of the method covers these and the alpha
        // test values.
        blendSource = in.u8();
        blendDestination = in.u8();
    }
    if (flags & FlagParameterBlock) {
        const int32_t length = in.i32();
        if (!in.ok() || length < 0) {
            logDamaged("parameter block length");
            return kErrorDamaged;
        }
        // A block of up to 44 bytes replaces only the parameters it reaches: a length of 16 sets 0
        // to 3, while 4 to 10 keep their values. A longer block is stepped over and changes none.
        if (length <= kParameterBlockSize) {
            // Read into a local buffer first, so a short stream cannot leave the parameters half
            // replaced.
            uint8_t block[kParameterBlockSize];
            if (!in.bytes(block, length)) {
                logDamaged("parameter block");
                return kErrorDamaged;
            }
            std::memcpy(parameterBlock, block, static_cast<size_t>(length));
        } else if (!in.skip(length)) {
            logDamaged("parameter block");
            return kErrorDamaged;
        }
    }
    if (flags & FlagAlphaTest) {
        alphaTestMode = in.u8();
        alphaTestReference = in.f32();
    }
    if (!in.ok()) {
        logDamaged("tail");
        return kErrorDamaged;
    }
    return kOk;
}

// Besides writing, this changes the material itself: the packed-pixels flag is cleared and the
// record tag is set. The version is tested before either happens.
int CMaterial::write(CStream* stream, int /*flags*/, int version)
{
    if (!stream)
        return kErrorDamaged;
    if (version < kOldestWritableVersion || version > kNewestVersion)
        return kErrorVersion;
    // Packed pixel blocks are never produced: the pixels go out raw.
    flags &= ~FlagPackedPixels;
    stream->writeInt(flags);
    colour.write(stream, 0, 0);
    writeCodeVersioned(stream, m_id, version);
    writeStringVersioned(stream, m_name, version);
    // A version 16 record has no place for this text, so writing that version drops it.
    if (version > 16)
        writeStringVersioned(stream, secondText, version);
    recordTag = 32;
    stream->writeInt(recordTag);
    for (CVector4Class* c : {&colour2, &colour3, &colour4, &colour5})
        c->write(stream, 0, 0);
    shininess.write(stream, 0, 0);
    stream->write(storedWord, 4);
    stream->writeInt(textures.getCount());
    for (int i = 0; i < textures.getCount(); ++i)
        static_cast<CSimpleTexture*>(textures[i])->writeRecord(stream, i, version);
    if (flags & FlagLayers) {
        // Fills the integer that readBody steps over ahead of the layer count.
        stream->writeInt(0);
        stream->writeInt(layers.getCount());
        for (int i = 0; i < layers.getCount(); ++i)
            static_cast<COneTexture*>(layers[i])->write(stream, 0, version);
        stream->writeInt(stages.getCount());
        for (int i = 0; i < stages.getCount(); ++i)
            static_cast<COneStage*>(stages[i])->write(stream, 0, version);
    }
    if (flags & FlagBlendCodes) {
        stream->writeUChar(static_cast<uint8_t>(blendSource));
        stream->writeUChar(static_cast<uint8_t>(blendDestination));
    }
    if (flags & FlagParameterBlock) {
        // The full 44 bytes go out even if a shorter block was read, so the result holds all 11
        // parameters.
        stream->writeInt(kParameterBlockSize);
        stream->write(parameterBlock, kParameterBlockSize);
    }
    if (flags & FlagAlphaTest) {
        stream->writeUChar(static_cast<uint8_t>(alphaTestMode));
        stream->writeFloat(alphaTestReference);
    }
    return kOk;
}

void CMaterial::xread(CXNode* node, CWriteReadInterface* /*info*/)
{
    if (!node)
        return;
    // Through setName, so the engine's name map follows the new name.
    setName(node->getPropString(CQelString(u"name"), CQelString()));
    // If there is no "code" property, the id comes from createCode() and not from the shared
    // default.
    setId(node->getPropCode(CQelString(u"code"), createCode()));
    textures.clear();
    colour.setValue(node->getPropVector4(CQelString(u"color"), CVector4(1, 1, 1, 1)));
    colour2.setValue(node->getPropVector4(CQelString(u"diffuse"), CVector4(0.8f, 0.8f, 0.8f, 1)));
    // Colours 3 to 5 have keys of their own; older documents gave all four
    // further colours the one "diffuse".
    const auto further = [node](const char16_t* key, const CVector4& fallback) {
        const CQelString name(key);
        if (node->propExists(name))
            return node->getPropVector4(name, fallback);
        return node->getPropVector4(CQelString(u"diffuse"), fallback);
    };
    colour3.setValue(further(u"color3", CVector4(0.2f, 0.2f, 0.2f, 1)));
    colour4.setValue(further(u"color4", CVector4(0, 0, 0, 1)));
    colour5.setValue(further(u"color5", CVector4(0, 0, 0, 1)));
    shininess.setValue(node->getPropFloat(CQelString(u"shininess"), 16.0f));
    const int children = node->getChildCount();
    for (int i = 0; i < children; ++i) {
        CXNode* child = node->getChild(i);
        // Children of other kinds are passed over, so they do no harm to the load.
        if (!child || !child->getName().equals(CQelString(u"simpletexture")))
            continue;
        auto* t = new CSimpleTexture(this);
        t->name = child->getPropString(CQelString(u"name"), CQelString());
        textures.add(t);
        t->xread(child, nullptr);
        if (t->name.equals(CQelString(u"TEXTURE")))
            resetAxis();
    }
}

// Writes the name, id, colours, shininess and textures. Flags, blend codes, parameters, alpha
// test, layers and stages are not part of what this method stores.
void CMaterial::xwrite(CXNode* node, CWriteReadInterface* /*info*/)
{
    if (!node)
        return;
    node->setPropString(CQelString(u"name"), m_name);
    node->setPropCode(CQelString(u"code"), m_id);
    node->setPropVector4(CQelString(u"color"), colour.getValue());
    node->setPropVector4(CQelString(u"diffuse"), colour2.getValue());
    node->setPropVector4(CQelString(u"color3"), colour3.getValue());
    node->setPropVector4(CQelString(u"color4"), colour4.getValue());
    node->setPropVector4(CQelString(u"color5"), colour5.getValue());
    node->setPropFloat(CQelString(u"shininess"), shininess.getValue());
    for (int i = 0; i < textures.getCount(); ++i)
        if (auto* t = dynamic_cast<CSimpleTexture*>(textures[i]))
            t->xwrite(node->addNode(CQelString(u"simpletexture")), nullptr);
}

int CMaterial::loadFromFile(const CQelString& path)
{
    // Every refusal names the file: a missing or broken cache file is
    // otherwise impossible to find among the materials of a map.
    const std::string fileName = "Material file \"" + toUtf8(path) + "\"";
    CFileSystem* fs = CFileSystem::getInstance();
    if (!fs->fileExists(path)) {
        qelLogLine(fileName + " not found");
        return kErrorMissing;
    }
    const int64_t size = fs->getFileSize(path);
    // Four bytes are the least that can hold the version. The upper cap of 268435456 bytes also
    // keeps the casts to int below from overflowing.
    if (size < 4 || size > kMaxMaterialFile) {
        qelLogLine(fileName + " damaged (" + std::to_string(size) + " bytes)");
        return kErrorDamaged;
    }
    qel_refptr<CStream> file = fs->openFile(path, 0);
    if (!file) {
        qelLogLine(fileName + " could not be opened");
        return kErrorMissing;
    }
    // The whole file in memory, so every count is checked against its size.
    qel_refptr<CMemoryStream> memory = new CMemoryStream(false, static_cast<int>(size));
    copyStream(memory.get(), file.get(), static_cast<int>(size));
    // Copying leaves the position behind the data, so it must go back to the start before the
    // version is read.
    memory->seek(0, CStream::SeekSet);
    int32_t version = 0;
    if (memory->readInt(&version) != 4) {
        qelLogLine(fileName + " damaged");
        return kErrorDamaged;
    }
    // read makes the same test, but its message cannot name the file.
    if (version < 1 || version > kNewestVersion) {
        qelLogLine(fileName + " of an unknown version (" + std::to_string(version) + ") refused");
        return kErrorVersion;
    }
    const int rc = read(memory.get(), 0, version);
    if (rc != 0)
        qelLogLine(fileName + " damaged");
    return rc;
}

// Gives the texture a new bitmap in place of the current one. The engine's canvas is asked first,
// then the resource controller's creator; if neither delivers, the texture stays as it was.
void CMaterial::createTextureBitmap(CSimpleTexture* texture)
{
    if (!texture)
        return;
    CQelCanvas* canvas = m_engine ? m_engine->getCanvas() : nullptr;
    qel_refptr<CQelBitmap> bitmap = canvas ? canvas->CreateCBitmap() : nullptr;
    if (!bitmap) {
        CCanvasCreator* creator = getGLResourceController()->getCreator();
        bitmap = creator ? creator->createBitmap() : nullptr;
    }
    if (!bitmap)
        return;
    // A stored size of 0 becomes 1, and sides above the limit are cut to it.
    const int w = std::clamp(texture->widthTexels, 1, engine_limits::kMaxTextureSide);
    const int h = std::clamp(texture->heightTexels, 1, engine_limits::kMaxTextureSide);
    bitmap->setSize(w, h, texture->bitmapFormat());
    texture->setBitmap(new CBitmapReference(nullptr, getGLResourceController()->getCreator(), bitmap.get()));
}
