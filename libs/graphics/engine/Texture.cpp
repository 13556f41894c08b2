/*
 * Loads, stores and builds the picture data of materials: file or embedded textures, layers with
 * pixel blocks and drawing lists, and stages with their animated values. The binary readers and
 * writers walk the same fields in the same order, so a change to one side needs the same change on
 * the other. Readers answer -1 on damaged data and may leave the object partly filled. A texture
 * that names a file looks it up through the engine's world and falls back to a checker picture. A
 * layer's procedural texture works on the layer's own image and points, so it is deleted before
 * either goes away.
 */
#include "engine/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "bitmap/PixelFormat.h"
#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "core/Endian.h"
#include "core/Log.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "engine/RecordIO.h"
#include "engine/WorldInterface.h"
#include "io/MemoryStream.h"
#include "io/XNode.h"
#include "resource/BitmapReference.h"
#include "resource/ResourceController.h"
#include "text/TextFile.h"

using engine_io::CRecordReader;

namespace {

// Largest pixel block read from a stream that cannot say its size.
constexpr int64_t kMaxBlockBytes = int64_t(256) << 20;

// Guards the size products further down: both sides have to be at least 1 and within the limit
// before a buffer is allocated from them.
bool sideOk(int32_t side) { return side >= 1 && side <= engine_limits::kMaxTextureSide; }

bool packedFlag(CMaterial* owner) { return owner && (owner->flags & CMaterial::FlagPackedPixels); }

void logLayer(const char* what)
{
    std::string line = "Material layer damaged: ";
    line += what;
    qelLogLine(line);
}

CQelBitmap* makeBitmap(CMaterial* owner)
{
    // An owner, its engine or the canvas may be missing. Then, or when the canvas gives no bitmap,
    // the creator of the global resource controller is tried, and the result can still be null.
    C3DEngine* engine = owner ? owner->getEngine() : nullptr;
    CQelCanvas* canvas = engine ? engine->getCanvas() : nullptr;
    CQelBitmap* bitmap = canvas ? canvas->CreateCBitmap() : nullptr;
    if (!bitmap) {
        CCanvasCreator* creator = getGLResourceController()->getCreator();
        bitmap = creator ? creator->createBitmap() : nullptr;
    }
    return bitmap;
}

} // namespace

// ---------------------------------------------------------------------------
// CSimpleTexture

CSimpleTexture::CSimpleTexture(CMaterial* owner) : m_owner(owner)
{
    colour.setComponents(0, 0, 0, 1);
    colour.setValueInfo(this, 100);
    for (auto& a : animated)
        a.setAnimated(true);
}

CSimpleTexture::~CSimpleTexture() { releaseBitmap(); }

void CSimpleTexture::releaseBitmap() { bitmap.release(); }

void CSimpleTexture::setBitmap(CBitmapReference* reference) { bitmap = reference; }

void CSimpleTexture::applyWrap()
{
    // The reference and the bitmap behind it can each be missing; the flags then simply wait for
    // the next call after a bitmap is set. A true flag passes 0 and a false one 3.
    CQelBitmap* b = bitmap ? bitmap->getBitmap() : nullptr;
    if (!b)
        return;
    b->setWrapS(wrapS ? 0 : 3);
    b->setWrapT(wrapT ? 0 : 3);
}

int CSimpleTexture::readHead(CStream* stream)
{
    CRecordReader in(stream);
    widthTexels = in.i32();
    heightTexels = in.i32();
    word1 = in.i32();
    flag1 = in.flag();
    byteCode1 = in.u8();
    wrapS = in.flag();
    wrapT = in.flag();
    // This word is read only to keep the position in the record; writeRecord puts a 0 here.
    in.i32();
    word2 = in.i32();
    word3 = in.i32();
    byteCode2 = in.u8();
    format = in.u8();
    flag2 = in.flag();
    // writeRecord stores the texture's index in this byte, and it is dropped on reading.
    in.u8();
    // The reader is checked before the colour, which reads from the stream directly and reports
    // its own failure.
    if (!in.ok() || colour.read(stream, 0, 0) != 0)
        return -1;
    return 0;
}

int CSimpleTexture::readEmbeddedPixels(CStream* stream, bool legacy)
{
    // The old picture goes first, so a read that fails below leaves the texture without one.
    releaseBitmap();
    CRecordReader in(stream);
    if (!sideOk(widthTexels) || !sideOk(heightTexels)) {
        qelLogLine("Texture size out of range");
        return -1;
    }
    const int fmt = bitmapFormat();
    // Computed in 64 bits, so the product of two large sides cannot wrap before it is checked
    // against the limits.
    const int64_t texels = int64_t(widthTexels) * heightTexels;
    const int64_t bytes = texels * (getFormatBitsPerPixel(fmt) / 8);
    std::vector<uint8_t> pixels;
    bool checker = false;
    // Packed pixels are not decoded: the block is skipped and a checker of the same size takes its
    // place. A legacy record has no length word here, so nothing is skipped for it.
    if (packedFlag(m_owner)) {
        checker = true;
        if (texels > engine_limits::kMaxPackedTexels) {
            qelLogLine("Packed texture too large");
            return -1;
        }
        if (!legacy) {
            const int32_t n = in.i32();
            if (!in.fits(n, 1, kMaxBlockBytes) || !in.skip(n))
                return -1;
        }
    } else {
        if (!in.fits(bytes, 1, kMaxBlockBytes) || !engine_io::readBlock(in, bytes, pixels))
            return -1;
    }
    qel_refptr<CQelBitmap> b = makeBitmap(m_owner);
    // Without a bitmap the texture stays without a picture, but this is no read error.
    if (!b)
        return 0;
    b->setSize(widthTexels, heightTexels, fmt);
    if (checker) {
        b->loadChecker();
    } else {
        qel_refptr<CMemoryStream> source = new CMemoryStream(pixels.data(), static_cast<int>(pixels.size()), false);
        b->readPixels(*source);
    }
    bitmap = new CBitmapReference(nullptr, getGLResourceController()->getCreator(), b.get());
    if (!legacy)
        applyWrap();
    return 0;
}

int CSimpleTexture::read(CStream* stream, int /*flags*/, int version)
{
    CRecordReader in(stream);
    in.i32();
    if (!in.ok() || readHead(stream) != 0 || !in.string(name, version))
        return -1;
    // Versions before 15 store neither file name nor flag, so the flag is cleared here and the
    // pixels are expected in the record. Version 15 adds both, and version 16 adds the height,
    // which is 8.0 for older records.
    fromFile = false;
    if (version >= 15) {
        if (!in.string(fileName, version))
            return -1;
        fromFile = in.flag();
    }
    height = version >= 16 ? in.f32() : 8.0f;
    if (!in.ok())
        return -1;
    // A record that refers to a file ends here without pixels. A file that cannot be found is no
    // error either, as lookupFile then puts a checker in place.
    if (fromFile) {
        lookupFile();
        return 0;
    }
    return readEmbeddedPixels(stream, false);
}

void CSimpleTexture::writeRecord(CStream* stream, int index, int version)
{
    int w = widthTexels, h = heightTexels;
    CQelBitmap* b = (!fromFile && bitmap) ? bitmap->getBitmap() : nullptr;
    if (b) {
        // The size written must be that of the pixels that follow, so a loaded bitmap overrides
        // the stored numbers.
        w = b->getWidth();
        h = b->getHeight();
    }
    if (!fromFile && !b) {
        // Embedded without a picture (a legacy texture without pixels): one
        // black texel stands for it.
        w = 1;
        h = 1;
    }
    stream->writeInt(0);
    stream->writeInt(w);
    stream->writeInt(h);
    stream->writeInt(word1);
    stream->writeBool(flag1);
    stream->writeUChar(static_cast<uint8_t>(byteCode1));
    stream->writeBool(wrapS);
    stream->writeBool(wrapT);
    stream->writeInt(0);
    stream->writeInt(word2);
    stream->writeInt(word3);
    stream->writeUChar(static_cast<uint8_t>(byteCode2));
    stream->writeUChar(static_cast<uint8_t>(format));
    stream->writeBool(flag2);
    stream->writeUChar(static_cast<uint8_t>(index));
    colour.write(stream, 0, 0);
    writeStringVersioned(stream, name, version);
    writeStringVersioned(stream, fileName, version);
    stream->writeBool(fromFile);
    stream->writeFloat(height);
    if (fromFile)
        return;
    const int fmt = bitmapFormat();
    const int rowBytes = w * (getFormatBitsPerPixel(fmt) / 8);
    qel_refptr<CQelBitmap> converted;
    if (b && b->getFormat() != fmt) {
        converted = b->createNewFormat(w, h, fmt);
        // The smart pointer has taken a reference of its own, so the one handed over is dropped
        // here; otherwise the converted bitmap would never be freed.
        if (converted)
            converted->decRef(); // createNewFormat hands over one reference
        // A failed conversion makes this null, and the zero rows below are written instead.
        b = converted.get();
    }
    if (b && b->getFormat() == fmt) {
        b->writePixels(*stream);
        return;
    }
    // Zero rows keep the record at the length that its size and format announce. Without them a
    // reader would take the next record's bytes for pixels.
    const std::vector<uint8_t> zeros(static_cast<size_t>(rowBytes), 0);
    for (int y = 0; y < h; ++y)
        stream->write(zeros.data(), rowBytes);
}

void CSimpleTexture::xread(CXNode* node, CWriteReadInterface* /*info*/)
{
    if (!node)
        return;
    wrapS = node->getPropBool(CQelString(u"WrapS"), true);
    wrapT = node->getPropBool(CQelString(u"WrapT"), true);
    name = node->getPropString(CQelString(u"name"), CQelString());
    // The default of 1.0 applies to a node without the property; it differs from the 8.0 of old
    // binary records.
    height = node->getPropFloat(CQelString(u"height"), 1.0f);
    fileName = node->getPropString(CQelString(u"filename"), CQelString());
    // The node stores only whether there is alpha; format 5 stands for yes and 4 for no, and
    // lookupFile may turn a 5 back into 4.
    format = node->getPropBool(CQelString(u"hasalpha"), false) ? 5 : 4;
    lookupFile();
}

void CSimpleTexture::xwrite(CXNode* node, CWriteReadInterface* /*info*/)
{
    if (!node)
        return;
    node->setPropBool(CQelString(u"WrapS"), wrapS);
    node->setPropBool(CQelString(u"WrapT"), wrapT);
    node->setPropString(CQelString(u"name"), name);
    node->setPropFloat(CQelString(u"height"), height);
    node->setPropString(CQelString(u"filename"), fileName);
    node->setPropBool(CQelString(u"hasalpha"), format == 5);
}

void CSimpleTexture::lookupFile()
{
    C3DEngine* engine = m_owner ? m_owner->getEngine() : nullptr;
    CEngineWorld* world = engine ? engine->getWorld() : nullptr;
    // Answers an empty string when there is no engine, no world or no path, so these cases end in
    // the same checker branch as a file that is not found.
    auto resolve = [world](const CQelString& path) {
        return (world && !path.isEmpty()) ? world->findInSearchFolders(path) : CQelString();
    };
    const CQelString resolved = resolve(fileName);
    // The parts are cut from the name as stored, not from the resolved path, so the alpha file is
    // looked up through the search folders in its own right.
    CQelString folder = fileName, title = fileName, extension = fileName;
    removeFileName(folder);
    extractFileName(title);
    extractFileTitle(title);
    extractFileExtension(extension);
    extension = extension.lowerCaseCopy();

    releaseBitmap();
    CResourceController* controller = getGLResourceController();
    if (resolved.isEmpty()) {
        format = 4;
        bitmap = controller->getBitmap(0, CQelString(u"checker"), CQelString(), false);
    } else {
        bool done = false;
        // The alpha picture is a second file beside the first: for wall.TGA in the folder tex the
        // name tried is tex/wall_alpha.tga, with the extension in lower case. An empty folder gets
        // no slash, which would turn the name into an absolute path.
        if (format == 5) {
            CQelString alpha = folder;
            const char16_t last = alpha.isEmpty() ? u'/' : alpha.c_str()[alpha.length() - 1];
            if (last != u'/' && last != u'\\')
                alpha.append(u"/");
            alpha.append(title);
            alpha.append(u"_alpha.");
            alpha.append(extension);
            const CQelString resolvedAlpha = resolve(alpha);
            if (!resolvedAlpha.isEmpty()) {
                bitmap = controller->getBitmap(2, resolved, resolvedAlpha, false);
                done = true;
            }
        }
        if (!done) {
            // Reached when no alpha was asked for or its file was not found. The format then tells
            // what was loaded, not what was wanted.
            format = 4;
            bitmap = controller->getBitmap(1, resolved, CQelString(), false);
        }
    }
    // If the controller gives no bitmap, the earlier size stays.
    if (bitmap) {
        widthTexels = bitmap->getWidth();
        heightTexels = bitmap->getHeight();
    }
    applyWrap();
}

// ---------------------------------------------------------------------------
// COneTexture

COneTexture::COneTexture(CMaterial* owner) : m_owner(owner)
{
    // The lists are marked as owners because read() fills them with entries made by new.
    points.m_owning = true;
    lines.m_owning = true;
}

COneTexture::~COneTexture()
{
    // Goes first because the procedural texture was given pointers to the image pixels and the
    // point list, which are destroyed after this body.
    deleteProcTexture();
    for (auto& r : references)
        r.release();
}

CEPoint* COneTexture::getPoint(int index) const
{
    return (index >= 0 && index < points.getCount()) ? static_cast<CEPoint*>(points[index]) : nullptr;
}

CELine* COneTexture::getLine(int index) const
{
    return (index >= 0 && index < lines.getCount()) ? static_cast<CELine*>(lines[index]) : nullptr;
}

namespace {
bool allocateBlock(SLayerBlock& block, int width, int height)
{
    // The old buffer is given back before the new one is made, so both never exist together. A
    // refused size leaves the block empty, not in its former state.
    block.data.clear();
    block.data.shrink_to_fit();
    block.width = block.height = 0;
    if (!sideOk(width) || !sideOk(height))
        return false;
    block.width = width;
    block.height = height;
    // Reserves four bytes per texel for whichever layer is asked for. The readers of mask and
    // height field use one byte per texel, so their data fills only the first width * height
    // bytes.
    block.data.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    return true;
}
void freeBlock(SLayerBlock& block)
{
    block.data.clear();
    block.data.shrink_to_fit();
    block.width = block.height = 0;
}
} // namespace

// The procedural texture draws into the image: it goes with the old buffer.
bool COneTexture::allocateImage(int width, int height)
{
    deleteProcTexture();
    return allocateBlock(image, width, height);
}
// Mask and height field can be replaced without touching the procedural texture, which is not
// given either of them.
bool COneTexture::allocateMask(int width, int height) { return allocateBlock(mask, width, height); }
bool COneTexture::allocateHeightField(int width, int height) { return allocateBlock(heightField, width, height); }
void COneTexture::freeImage()
{
    deleteProcTexture();
    freeBlock(image);
}
void COneTexture::freeMask() { freeBlock(mask); }
void COneTexture::freeHeightField() { freeBlock(heightField); }

void COneTexture::buildNormalMap(uint32_t* out)
{
    // The caller provides room for width * height entries; without a height field they stay
    // untouched.
    if (!out || !heightField.present())
        return;
    const int w = heightField.width, h = heightField.height;
    auto at = [&](int x, int y) {
        return static_cast<float>(heightField.data[static_cast<size_t>(y) * w + x]) / 255.0f * heightScale;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const CVector3 p0(0.0f, at(x, y), 0.0f);
            // The neighbours wrap around at the last row and column, so the normal map tiles
            // without a seam.
            const CVector3 p1(0.0f, at(x, (y + 1) % h), 1.0f);
            const CVector3 p2(1.0f, at((x + 1) % w, y), 0.0f);
            const CVector3 a(p0.x - p1.x, p0.y - p1.y, p0.z - p1.z);
            const CVector3 b(p2.x - p1.x, p2.y - p1.y, p2.z - p1.z);
            // The cross product of the two edges. On flat ground a is (0, 0, -1) and b is (1, 0,
            // -1), which gives (0, -1, 0).
            CVector3 n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
            const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            if (len > 0.0f) {
                n.x /= len;
                n.y /= len;
                n.z /= len;
            }
            // Maps -1 to 254, 0 to 127 and 1 to 0, which also turns the sign round. The flat
            // normal (0, -1, 0) becomes the bytes 127, 254, 127.
            auto channel = [](float c) { return static_cast<uint32_t>(static_cast<int>(127.0f - 127.0f * c)) & 0xFF; };
            const uint8_t bytes[4] = {static_cast<uint8_t>(channel(n.x)), static_cast<uint8_t>(channel(n.y)),
                                      static_cast<uint8_t>(channel(n.z)), 255};
            // Copied as bytes, so the order in memory is x, y, z, 255 on any byte order.
            std::memcpy(out + static_cast<size_t>(y) * w + x, bytes, 4);
        }
}

namespace {
// One pixel block of a layer: raw texels, or under the material's flag
// 0x2000 (blocks wider and higher than 1) a length-prefixed packed block that
// is consumed; the texels then stay zero. Raw texels are read before the block
// is allocated, so a stream that cannot say its size costs no more memory
// than the bytes it really holds.
bool readLayerBlock(CRecordReader& in, SLayerBlock& block, int32_t w, int32_t h, int bytesPerTexel, bool packed)
{
    // A block with a side of 1 is stored raw even under the flag: 1 x 64 is read as plain texels,
    // 64 x 64 as a length and packed bytes.
    if (packed && w > 1 && h > 1) {
        if (int64_t(w) * h > engine_limits::kMaxPackedTexels)
            return false;
        const int32_t n = in.i32();
        if (!in.fits(n, 1, kMaxBlockBytes) || !in.skip(n))
            return false;
        return allocateBlock(block, w, h);
    }
    const int64_t bytes = int64_t(w) * h * bytesPerTexel;
    std::vector<uint8_t> texels;
    if (!in.fits(bytes, 1, kMaxBlockBytes) || !engine_io::readBlock(in, bytes, texels))
        return false;
    if (!allocateBlock(block, w, h))
        return false;
    // Fits because the block holds four bytes per texel and no caller asks for more than that.
    std::memcpy(block.data.data(), texels.data(), texels.size());
    return true;
}

void writeBlockPixels(CStream* stream, const SLayerBlock& block, int bytesPerTexel)
{
    stream->write(block.data.data(), block.width * block.height * bytesPerTexel);
}
} // namespace

int COneTexture::read(CStream* stream, int /*flags*/, int version)
{
    CRecordReader in(stream);
    // Has to come before the points are cleared, since the procedural texture holds a pointer to
    // that list.
    deleteProcTexture();
    freeImage();
    freeMask();
    freeHeightField();
    points.clear();
    lines.clear();
    in.i32();
    // The second word comes before the first in the stream, as in write().
    secondWord = in.i32();
    firstWord = in.i32();
    if (!in.ok() || !in.string(name, version) || !in.string(description, version)) {
        logLayer("texts");
        return -1;
    }
    const bool packed = packedFlag(m_owner);
    // Blocks follow each other as image, mask and height field, each behind a presence flag. Only
    // the height field has a scale between its size and its texels.
    struct SBlockSpec {
        SLayerBlock* block;
        int bytesPerTexel;
        bool scale;
    } specs[3] = {{&image, 4, false}, {&mask, 1, false}, {&heightField, 1, true}};
    for (const SBlockSpec& spec : specs) {
        if (!in.flag())
            continue;
        const int32_t w = in.i32();
        const int32_t h = in.i32();
        if (spec.scale)
            heightScale = in.f32();
        if (!in.ok() || !sideOk(w) || !sideOk(h) ||
            !readLayerBlock(in, *spec.block, w, h, spec.bytesPerTexel, packed)) {
            logLayer("pixel block");
            return -1;
        }
    }
    const int32_t pointCount = in.i32();
    // A point takes 16 bytes: a word of 4, four shorts and four single bytes. Checking the count
    // against this stops a damaged number before any entry is allocated.
    if (!in.fits(pointCount, 16, engine_limits::kMaxListCount)) {
        logLayer("point count");
        return -1;
    }
    engine_io::CListGrowth growth_points(points, pointCount);
    for (int32_t i = 0; i < pointCount && in.ok(); ++i) {
        auto* p = new CEPoint();
        // Added before it is filled, so the list already holds the entry if the stream ends in the
        // middle of it.
        points.add(p);
        in.i32();
        p->x = in.i16();
        p->a = in.i16();
        p->y = in.i16();
        p->b = in.i16();
        p->spreadX = in.i8();
        p->spreadY = in.i8();
        p->value = in.u8();
        p->kind = in.u8();
    }
    const int32_t lineCount = in.i32();
    if (!in.fits(lineCount, 24, engine_limits::kMaxListCount)) {
        logLayer("line count");
        return -1;
    }
    engine_io::CListGrowth growth_lines(lines, lineCount);
    for (int32_t i = 0; i < lineCount && in.ok(); ++i) {
        auto* l = new CELine();
        lines.add(l);
        in.i32();
        for (auto& w : l->words)
            w = in.i32();
        in.bytes(l->bytes, 4);
    }
    // The loops stop at the first failed read without a message; this check reports it for both
    // lists.
    if (!in.ok()) {
        logLayer("lists");
        return -1;
    }
    // Must stay last: the procedural texture is built from the description, the image and the
    // points read above.
    if (name.equals(CQelString(u"FIREEFFECT")))
        createProcTexture();
    return 0;
}

int COneTexture::write(CStream* stream, int flags, int version)
{
    stream->writeInt(flags);
    stream->writeInt(secondWord);
    stream->writeInt(firstWord);
    writeStringVersioned(stream, name, version);
    writeStringVersioned(stream, description, version);
    const SLayerBlock* blocks[3] = {&image, &mask, &heightField};
    const int bytesPerTexel[3] = {4, 1, 1};
    for (int i = 0; i < 3; ++i) {
        const SLayerBlock& block = *blocks[i];
        stream->writeBool(block.present());
        if (!block.present())
            continue;
        stream->writeInt(block.width);
        stream->writeInt(block.height);
        // Index 2 is the height field, the one block whose scale read() expects here.
        if (i == 2)
            stream->writeFloat(heightScale);
        writeBlockPixels(stream, block, bytesPerTexel[i]);
    }
    stream->writeInt(points.getCount());
    for (int i = 0; i < points.getCount(); ++i) {
        const CEPoint* p = getPoint(i);
        // Fills the leading word that read() skips for each point.
        stream->writeInt(0);
        stream->writeShort(p->x);
        stream->writeShort(p->a);
        stream->writeShort(p->y);
        stream->writeShort(p->b);
        stream->writeChar(p->spreadX);
        stream->writeChar(p->spreadY);
        stream->writeUChar(p->value);
        stream->writeUChar(p->kind);
    }
    stream->writeInt(lines.getCount());
    for (int i = 0; i < lines.getCount(); ++i) {
        const CELine* l = getLine(i);
        stream->writeInt(0);
        for (int32_t w : l->words)
            stream->writeInt(w);
        stream->write(l->bytes, 4);
    }
    return 0;
}

void COneTexture::createProcTexture()
{
    deleteProcTexture();
    std::unique_ptr<CFire> fire = CFire::createForLayer(this, m_owner, description, image.width, image.height,
                                                        getImagePixels(), &points);
    procTexture = fire.release();
}

void COneTexture::deleteProcTexture()
{
    delete procTexture;
    // Cleared so that a repeated call does nothing; read() runs through here twice, directly and
    // by way of freeImage().
    procTexture = nullptr;
}

// ---------------------------------------------------------------------------
// COneStage

COneStage::COneStage(CMaterial* owner) : m_owner(owner) {}

int COneStage::read(CStream* stream, int /*flags*/, int version)
{
    CRecordReader in(stream);
    code1 = 0;
    code2 = 1;
    code3 = 1;
    code4 = 0;
    code5 = 0;
    in.i32();
    // The codes are stored in the order 2, 3, 1, 4, with code5 only after the first value; write()
    // uses the same order.
    code2 = in.u8();
    code3 = in.u8();
    code1 = in.u8();
    code4 = in.u8();
    if (!in.ok() || values[0].read(stream, 0, version) != 0)
        return -1;
    code5 = in.u8();
    word = in.i32();
    if (!in.ok() || !in.string(text1, version) || !in.string(text2, version))
        return -1;
    // Starts at 1 because values[0] was already read between code4 and code5.
    for (int i = 1; i < kValueCount; ++i)
        if (values[i].read(stream, 0, version) != 0)
            return -1;
    return 0;
}

int COneStage::write(CStream* stream, int flags, int version)
{
    stream->writeInt(flags);
    stream->writeUChar(static_cast<uint8_t>(code2));
    stream->writeUChar(static_cast<uint8_t>(code3));
    stream->writeUChar(static_cast<uint8_t>(code1));
    stream->writeUChar(static_cast<uint8_t>(code4));
    values[0].write(stream, 0, version);
    stream->writeUChar(static_cast<uint8_t>(code5));
    stream->writeInt(word);
    writeStringVersioned(stream, text1, version);
    writeStringVersioned(stream, text2, version);
    for (int i = 1; i < kValueCount; ++i)
        values[i].write(stream, 0, version);
    return 0;
}

void COneStage::applyAnimationCommand(SAnimationMessage& message)
{
    // Every value of the stage gets the same message object by reference, so what one value
    // changes in it the next one sees.
    for (auto& v : values)
        v.receiveCommand(message);
}
