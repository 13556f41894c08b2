/*
 * Keeps OpenGL textures in step with client copies of their pixels. Sizing and pixel access work
 * on the client copy and mark the texture dirty; the next bind makes sure there is a source, fits
 * the size to the limits, binds the name and uploads a scaled copy with its rows flipped. After a
 * 2D upload the client copy is dropped if the bitmap can reload it, or packed if it is large
 * enough. GPU-only textures get storage and no client copy. Binding needs a current OpenGL
 * context; the size limits, the serial counter and the byte tallies are shared by all texture
 * objects.
 */
#include "gl/texture/GLTextureObject.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "core/Log.h"
#include "io/ZipBlock.h"
#include "system/ByteTally.h"
#include "gl/GLApi.h"
#include "gl/texture/GLBitmap.h"
#include "gl/texture/GLTextureFormat.h"

namespace {

// Incremented before use, so the first texture gets 1 and 0 stays free to mean that there is no
// texture.
std::atomic<uint64_t> g_nextTextureSerial{0};
// A value of 0 or less means not known yet; getTextureSizeLimit then asks the driver and keeps the
// answer here.
int32_t g_sizeLimits[3] = {0, 0, 0}; // 2D, 3D, cube
// 0 means no limit for scene textures.
int32_t g_sceneSizeLimit = 0;

// Unpack alignment 1 for the time of an upload: RGB rows of one or two
// pixels (small mip levels, GPU-only sizes) are not 4-byte multiples.
class CUnpackAlignment {
public:
    // One RGB pixel makes a row of 3 bytes. With an alignment of 4 the driver would step 4 bytes
    // to the next row and read the image skewed and past its end.
    CUnpackAlignment()
    {
        ORB_GL(glGetIntegerv)(GL_UNPACK_ALIGNMENT, &m_saved);
        if (m_saved != 1)
            ORB_GL(glPixelStorei)(GL_UNPACK_ALIGNMENT, 1);
    }
    // Puts the former value back on every way out of the scope, so other uploads find the
    // alignment they had set.
    ~CUnpackAlignment()
    {
        if (m_saved != 1)
            ORB_GL(glPixelStorei)(GL_UNPACK_ALIGNMENT, m_saved);
    }
    CUnpackAlignment(const CUnpackAlignment&) = delete;
    CUnpackAlignment& operator=(const CUnpackAlignment&) = delete;

private:
    GLint m_saved = 4;
};

GLint wrapMode(int value)
{
    switch (value) {
    case 1: return GL_CLAMP;
    case 2: return GL_CLAMP_TO_BORDER;
    case 3: return GL_CLAMP_TO_EDGE;
    case 4: return GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
    }
}

// Magnification takes no mipmap filter: 2 (and unknown values) magnify linearly.
GLint filterMode(int value, bool magnification)
{
    switch (value) {
    case 0: return GL_NEAREST;
    case 1: return GL_LINEAR;
    default: return magnification ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR;
    }
}

// Takes over the one reference that createNewFormat hands to its caller.
qel_refptr<CQelBitmap> adopt(CQelBitmap* bitmap)
{
    // The holder takes its own reference before the caller's is given back. The other order could
    // bring the count to 0 and delete the bitmap in between.
    qel_refptr<CQelBitmap> held(bitmap);
    if (bitmap)
        bitmap->decRef();
    return held;
}

// The upload copy of the source's current face: texture sized, in the copy
// format, rows bottom first. Never the source itself, whose rows keep their
// order. Null when the source has no pixels.
qel_refptr<CBinBitmap> makeUploadCopy(CBinBitmap& source, int width, int height, int format)
{
    // The conversion also scales to the texture's sides. It may answer with the source itself when
    // size and format already match, which the comparison with the source below catches.
    qel_refptr<CQelBitmap> converted = adopt(source.createNewFormat(width, height, format));
    CBinBitmap* bin = dynamic_cast<CBinBitmap*>(converted.get());
    if (!bin)
        return nullptr;
    qel_refptr<CBinBitmap> copy(bin);
    CBitmapLock from;
    bin->lock(from);
    if (!from.data || from.width <= 0 || from.height <= 0) {
        bin->unlock(from);
        return nullptr;
    }
    if (bin == &source) {
        // Same size and format: a plain copy of the face, flipped on the way.
        copy = new CBinBitmap();
        copy->setSize(from.width, from.height, from.format);
    }
    CBitmapLock to;
    // When the copy is the converted bitmap, this is a second lock on the same object, which is
    // why both records are unlocked on each way out from here.
    copy->lock(to);
    // The loops below use one row size for both sides, so bitmaps with different row sizes or
    // heights cannot be copied row by row.
    if (!to.data || to.rowSize != from.rowSize || to.height != from.height) {
        copy->unlock(to);
        bin->unlock(from);
        return nullptr;
    }
    const size_t rowBytes = static_cast<size_t>(from.rowSize);
    if (copy.get() == bin) {
        std::vector<uint8_t> tmp(rowBytes);
        // Rows are swapped in pairs from the outside in, so only half the height is walked. With 5
        // rows, 0 swaps with 4 and 1 with 3, while row 2 stays in the middle.
        for (int i = 0; i < from.height / 2; ++i) {
            uint8_t* a = from.data + static_cast<size_t>(i) * rowBytes;
            uint8_t* b = from.data + static_cast<size_t>(from.height - 1 - i) * rowBytes;
            std::memcpy(tmp.data(), a, rowBytes);
            std::memcpy(a, b, rowBytes);
            std::memcpy(b, tmp.data(), rowBytes);
        }
    } else {
        for (int i = 0; i < from.height; ++i)
            std::memcpy(to.data + static_cast<size_t>(i) * rowBytes,
                        from.data + static_cast<size_t>(from.height - 1 - i) * rowBytes, rowBytes);
    }
    copy->unlock(to);
    bin->unlock(from);
    return copy;
}

// Uploads the source's current face to a 2D or cube-face target: by GLU's
// mipmap builder (mode 0) or level by level from half-size copies (mode 1).
// False when the source had no pixels to give.
bool uploadFace(GLenum target, CBinBitmap& source, int width, int height, GLenum internal,
                const SGLUploadFormat& format, int mipMapMode)
{
    // A null copy makes the function answer false before any OpenGL call, which leaves it to the
    // caller to allocate plain storage for the target.
    qel_refptr<CBinBitmap> copy = makeUploadCopy(source, width, height, format.copyFormat);
    if (!copy)
        return false;
    CUnpackAlignment alignment;
    CBitmapLock lk;
    copy->lock(lk);
    // gluBuild2DMipmaps sets level 0 along with the smaller ones, so this mode needs no further
    // upload. Any mode other than 0 takes the way below.
    if (mipMapMode == 0) {
        ORB_GL(gluBuild2DMipmaps)(target, static_cast<GLint>(internal), lk.width, lk.height, format.pixelFormat,
                                  format.pixelType, lk.data);
        copy->unlock(lk);
        return true;
    }
    ORB_GL(glTexImage2D)(target, 0, static_cast<GLint>(internal), lk.width, lk.height, 0, format.pixelFormat,
                         format.pixelType, lk.data);
    copy->unlock(lk);
    qel_refptr<CBinBitmap> level = copy;
    // An 8 x 8 base gives 4 x 4, 2 x 2 and 1 x 1 as levels 1 to 3. Stopping earlier would leave
    // the texture incomplete for a mipmap filter unless the maximum level was lowered to match.
    for (int n = 1; level->getWidth() > 1 || level->getHeight() > 1; ++n) {
        qel_refptr<CBinBitmap> half(level->createHalfSize());
        CBitmapLock hl;
        half->lock(hl);
        ORB_GL(glTexImage2D)(target, n, static_cast<GLint>(internal), hl.width, hl.height, 0, format.pixelFormat,
                             format.pixelType, hl.data);
        half->unlock(hl);
        level = half;
    }
    return true;
}

void allocateStorage2D(GLenum target, int width, int height, const SGLTextureFormat& f)
{
    // With a null pointer OpenGL reserves the level and leaves its texels undefined. The data
    // format and type still have to suit the internal format, so the storage triple is passed and
    // not the format of the upload copy.
    ORB_GL(glTexImage2D)(target, 0, static_cast<GLint>(f.internalFormat), width, height, 0, f.dataFormat, f.type,
                         nullptr);
}

} // namespace

// ---------------------------------------------------------------------------

void CInternGLBitmap::loadFromFile(const CQelString& name)
{
    if (m_owner)
        m_owner->loadTextureFile(name);
}

// ---------------------------------------------------------------------------

namespace {

CByteTally& textureTally()
{
    // Made at the first call, so the tally exists before the first object counts itself, whatever
    // the order in which static objects of the program are set up.
    static CByteTally tally;
    return tally;
}

CByteTally& clientCopyTally()
{
    static CByteTally tally;
    return tally;
}

} // namespace

CBaseGLObject::CBaseGLObject(CGLBitmap* owner, bool gpuOnly) : CInternGLBitmap(owner), m_gpuOnly(gpuOnly) {}

int64_t CBaseGLObject::liveTextureBytes() { return textureTally().bytes(); }
int64_t CBaseGLObject::liveClientBytes() { return clientCopyTally().bytes(); }

// Works out this object's share of both tallies afresh and replaces the share counted before. It
// has to run after each change of size, client copy or packed bytes, or the totals drift.
void CBaseGLObject::countMemory(bool created)
{
    const int64_t faces = m_cube ? 6 : 1;
    const int64_t texels = int64_t(std::max(m_textureWidth, 0)) * std::max(m_textureHeight, 0) *
                           std::max(m_textureDepth, 1) * faces;
    const bool packed = !m_client && !m_packed.empty();
    // Bytes per pixel come from the client copy, else from what was noted when it was packed, else
    // 4 is assumed.
    const int bpp = m_client && m_client->getBytesPerPixel() > 0 ? m_client->getBytesPerPixel()
                    : packed && m_packedBpp > 0                  ? m_packedBpp
                                                                 : 4;
    // A full mipmap chain adds about a third to level 0, as 1 + 1/4 + 1/16 and so on approaches
    // 4/3. A 256 x 256 texture with 4 bytes per pixel counts 262144 * 4 / 3 = 349525 bytes;
    // without pixels only the 262144 of level 0 count. Multiplying before dividing keeps the
    // rounding to the last byte.
    const int64_t texture = created ? texels * bpp * (m_client || packed ? 4 : 3) / 3 : 0;
    textureTally().change(m_countedTexture, texture);
    // Counts the pixels of a client copy while there is one, and otherwise the length of the
    // packed bytes, which is 0 when nothing is packed.
    const int64_t client = m_client ? int64_t(m_client->getWidth()) * m_client->getHeight() *
                                          std::max(m_client->getDepth(), 1) * faces * bpp
                                    : int64_t(m_packed.size());
    clientCopyTally().change(m_countedClient, client);
}

CBaseGLObject::~CBaseGLObject()
{
    textureTally().take(m_countedTexture);
    clientCopyTally().take(m_countedClient);
    // The name is this object's to delete only while m_created is set; forgetTexture clears the
    // flag, so a name that was already deleted or lost is not deleted again.
    if (m_created)
        ORB_GL(glDeleteTextures)(1, &m_name);
}

uint32_t CBaseGLObject::targetOfKind(int kind)
{
    switch (kind) {
    case 0: return GL_TEXTURE_1D;
    case 2: return GL_TEXTURE_3D;
    case 3: return GL_TEXTURE_CUBE_MAP;
    case 4: return GL_TEXTURE_RECTANGLE_ARB;
    default: return GL_TEXTURE_2D;
    }
}

// A value of 0 or less for a kind makes the next getTextureSizeLimit ask the driver for that kind.
void CBaseGLObject::setTextureSizeLimits(int32_t max2D, int32_t max3D, int32_t maxCube)
{
    g_sizeLimits[0] = max2D;
    g_sizeLimits[1] = max3D;
    g_sizeLimits[2] = maxCube;
}

int32_t CBaseGLObject::getTextureSizeLimit(int kind)
{
    const int index = kind == 2 ? 1 : (kind == 3 ? 2 : 0);
    // Only a positive answer counts as known. If the query yields nothing, as it does without a
    // current context, the ceiling is returned for now and the next call asks again.
    if (g_sizeLimits[index] <= 0) {
        static const GLenum queries[3] = {GL_MAX_TEXTURE_SIZE, GL_MAX_3D_TEXTURE_SIZE, GL_MAX_CUBE_MAP_TEXTURE_SIZE};
        GLint value = 0;
        ORB_GL(glGetIntegerv)(queries[index], &value);
        g_sizeLimits[index] = value;
    }
    const int32_t limit = g_sizeLimits[index];
    // The ceiling holds whatever the driver offers: 32768 is cut to 16384, while 8192 stays.
    return limit > 0 ? std::min(limit, kTextureSizeCeiling) : kTextureSizeCeiling;
}

// Negative values become 0, which clampToLimit reads as no limit.
void CBaseGLObject::setSceneTextureSizeLimit(int32_t limit) { g_sceneSizeLimit = std::max(limit, 0); }

int32_t CBaseGLObject::getSceneTextureSizeLimit() { return g_sceneSizeLimit; }

void CBaseGLObject::clampToLimit()
{
    const int kind = getTextureKind();
    const int32_t limit = getTextureSizeLimit(kind);
    // The lower bound of 1 matters for GPU-only textures, whose sides applySize and applySize2D
    // let be 0.
    m_textureWidth = std::clamp(m_textureWidth, 1, limit);
    m_textureHeight = std::clamp(m_textureHeight, 1, limit);
    m_textureDepth = std::clamp(m_textureDepth, 1, limit);
    // The upload copy is scaled to these sides, so the texture is as if its
    // first mip levels were left out.
    if (g_sceneSizeLimit > 0 && !m_gpuOnly && kind != 2 && m_owner && m_owner->isSceneTexture())
        while (m_textureWidth > g_sceneSizeLimit || m_textureHeight > g_sceneSizeLimit) {
            // Both sides halve together, which keeps their ratio: 2048 x 512 under a scene limit
            // of 512 becomes 1024 x 256 and then 512 x 128. The bound of 1 keeps the short side of
            // a narrow texture from reaching 0.
            m_textureWidth = std::max(m_textureWidth / 2, 1);
            m_textureHeight = std::max(m_textureHeight / 2, 1);
        }
}

CQelBitmap* CBaseGLObject::createNewFormat(int width, int height, int format)
{
    CBinBitmap* client = unpackedClient();
    return client ? client->createNewFormat(width, height, format) : nullptr;
}

// Gives the client copy, unpacking it first if only packed bytes are left. On success the packed
// bytes stay beside the unpacked copy, so that packClient can later let the copy go without
// compressing again. That is sound only while the pixels are merely read; whoever may write has to
// go through forgetPacked.
CBinBitmap* CBaseGLObject::unpackedClient()
{
    // Also the way out when there is neither a copy nor packed bytes; the answer is then null.
    if (m_client || m_packed.empty())
        return m_client.get();
    qel_refptr<CBinBitmap> client(new CBinBitmap());
    client->setSize(m_packedWidth, m_packedHeight, m_packedFormat);
    CBitmapLock lk;
    client->lock(lk);
    uint64_t length = uint64_t(m_packedRawBytes);
    // The row layout has to match the one that was packed, the call has to succeed, and it has to
    // deliver the full length; a shorter result would leave part of the bitmap unfilled.
    const bool whole = lk.data && int64_t(lk.rowSize) * lk.height == m_packedRawBytes &&
                       zipUncompress(lk.data, &length, m_packed.data(), static_cast<uint32_t>(m_packed.size())) == 0 &&
                       int64_t(length) == m_packedRawBytes;
    client->unlock(lk);
    if (!whole) {
        // Only memory running out gets here; the texture keeps its size.
        qelLogLine(std::string_view("CBaseGLObject: the packed pixels could not be unpacked"));
        m_packed.clear();
        m_packed.shrink_to_fit();
    }
    // Set after a failure too: the bitmap has the packed width, height and format, so the size
    // queries go on giving the same answers.
    m_client = client;
    countMemory(m_created);
    return m_client.get();
}

void CBaseGLObject::packClientCopy()
{
    // Bitmaps that can reload are left out, since CNormalTexture2D drops their copy altogether
    // after an upload.
    if (!m_gpuOnly && m_client && !(m_owner && m_owner->canReload()))
        packClient(false);
}

void CBaseGLObject::forgetPacked()
{
    if (m_packed.empty())
        return;
    // Has to come before the clearing: when only the packed bytes are left, they are the last form
    // of the pixels.
    unpackedClient();
    m_packed.clear();
    m_packed.shrink_to_fit();
}

void CBaseGLObject::packClient(bool changed)
{
    // Only flat copies are packed, because the noted width, height and format are all that
    // unpackedClient has to build the bitmap from again.
    if (!m_client || m_cube || m_client->getDepth() > 1)
        return;
    // Packed bytes that are still here match the client copy, as locking, painting and resizing
    // discard them. In that case there is nothing to compress, and the copy is simply released
    // further down.
    if (m_packed.empty()) {
        // A copy that changes after its upload is drawn into: packing it at
        // every change would cost more than the memory is worth.
        if (changed)
            return;
        CBitmapLock lk;
        m_client->lock(lk);
        const int64_t raw = lk.data ? int64_t(lk.rowSize) * lk.height : 0;
        // Small copies are not worth packing, and zipCompress is given its input length in 32
        // bits.
        if (raw < kPackClientBytes || raw > int64_t(UINT32_MAX)) {
            m_client->unlock(lk);
            return;
        }
        // The fastest level: the page is packed once at start and unpacked
        // only when the texture has to be made again.
        std::vector<uint8_t> packed(zipCompressBound(static_cast<uint32_t>(raw)));
        // Goes in as the room in the buffer and comes back as the number of bytes written.
        uint64_t length = packed.size();
        const bool ok = zipCompress(packed.data(), &length, lk.data, static_cast<uint32_t>(raw), 1) == 0;
        m_client->unlock(lk);
        // Packing has to save at least half. Of 4096 KiB, a result of 2048 KiB is kept, since
        // twice that is not more than 4096, while 2049 KiB leaves the client copy as it was.
        if (!ok || int64_t(length) * 2 > raw) {
            qelLogLine("CBaseGLObject: the " + std::to_string(m_client->getWidth()) + " x " +
                       std::to_string(m_client->getHeight()) + " copy stays unpacked (" +
                       std::to_string(raw >> 10) + " KiB, packed " + std::to_string(int64_t(length) >> 10) +
                       " KiB)");
            return;
        }
        // The buffer was made for the worst case; without the shrinking, its spare room would stay
        // allocated for as long as the pixels are packed.
        packed.resize(length);
        packed.shrink_to_fit();
        m_packed = std::move(packed);
        // Noted before the client copy is released, because from then on the size queries,
        // hasFormat and unpackedClient have nothing else to go by.
        m_packedRawBytes = raw;
        m_packedWidth = m_client->getWidth();
        m_packedHeight = m_client->getHeight();
        m_packedFormat = m_client->getFormat();
        m_packedBpp = m_client->getBytesPerPixel();
        qelLogLine("CBaseGLObject: the " + std::to_string(m_packedWidth) + " x " + std::to_string(m_packedHeight) +
                   " copy kept packed, " + std::to_string(raw >> 10) + " KiB -> " +
                   std::to_string(int64_t(m_packed.size()) >> 10) + " KiB");
    }
    m_client.release();
    countMemory(m_created);
}

void CBaseGLObject::generateMipMaps()
{
    // The entry point is null where the driver lacks the extension, and then nothing happens. The
    // call works on whatever is bound to the target, so the texture has to be bound first.
    if (glGenerateMipmapEXT)
        ORB_GL(glGenerateMipmapEXT)(targetOfKind(getTextureKind()));
}

void CBaseGLObject::lock(int face, CBitmapLock& record)
{
    // The caller may write through the record, which would leave the packed bytes out of date, so
    // they are unpacked and dropped before the lock.
    forgetPacked();
    if (!m_client) {
        record.width = record.height = record.rowSize = record.format = 0;
        record.data = nullptr;
        return;
    }
    // The layer has to be chosen before the lock, as the record then points at the pixels of that
    // face.
    m_client->setCurrentLayer(face);
    m_client->lock(record);
}

void CBaseGLObject::unlock(int face, CBitmapLock& record)
{
    if (!m_client)
        return;
    m_client->unlock(record);
    // The record does not tell whether anything was written, so a lock just for reading also leads
    // to a new upload at the next bind.
    m_dirty = true;
}

void CBaseGLObject::beginPaint(int face, CBitmapCanvasAccess& context)
{
    forgetPacked();
    if (!m_client) {
        context.canvas = nullptr;
        return;
    }
    m_client->setCurrentLayer(face);
    m_client->lockCanvas(context);
}

void CBaseGLObject::endPaint(int face, CBitmapCanvasAccess& context)
{
    // A painting context that never opened has changed nothing and must not cause an upload.
    if (!m_client || !context.canvas)
        return;
    m_client->unlockCanvas(context);
    m_dirty = true;
}

int CBaseGLObject::getWidth()
{
    // Answers with the size of the picture as long as its pixels are held, unpacked or packed, and
    // with that of the texture afterwards. A picture 600 wide reports 600 and, once its copy is
    // dropped, the 1024 of its texture.
    return m_client ? m_client->getWidth() : (isClientPacked() ? m_packedWidth : m_textureWidth);
}
int CBaseGLObject::getHeight()
{
    return m_client ? m_client->getHeight() : (isClientPacked() ? m_packedHeight : m_textureHeight);
}
int CBaseGLObject::getDepth() { return m_client ? m_client->getDepth() : (isClientPacked() ? 1 : m_textureDepth); }
int CBaseGLObject::getFormat() { return m_client ? m_client->getFormat() : (isClientPacked() ? m_packedFormat : m_format); }

uint32_t CBaseGLObject::bindAndGetName()
{
    bindTexture();
    return m_name;
}

// Resets the bookkeeping without an OpenGL call, for a name that is already gone. The dirty flag
// and the cleared m_created make the next bind create and fill a texture; a name that still exists
// has to go through releaseTexture.
void CBaseGLObject::forgetTexture()
{
    textureTally().change(m_countedTexture, 0);
    m_name = 0;
    m_created = false;
    m_dirty = true;
    m_serial = 0;
}

void CBaseGLObject::releaseTexture()
{
    // Has to come before forgetTexture, which sets the name to 0 and would leave the texture
    // undeleted in the driver.
    if (m_created)
        ORB_GL(glDeleteTextures)(1, &m_name);
    forgetTexture();
}

void CBaseGLObject::createTexture(uint32_t target)
{
    // First of all steps, because a reload in here can resize this object. The limits then apply
    // to the new size, and a name generated earlier could be lost if the resizing releases the
    // texture.
    prepareUpload(false);
    clampToLimit();
    ORB_GL(glGenTextures)(1, &m_name);
    ORB_GL(glBindTexture)(target, m_name);
    applyParameters();
    upload(false);
    // Cleared only after the upload: a reload during prepareUpload sizes and fills the client
    // copy, and that sets the flag again.
    m_dirty = false;
    m_created = true;
    // OpenGL may hand out the number of a deleted name again, so equal names do not prove an equal
    // texture; the serial is new for each creation.
    m_serial = ++g_nextTextureSerial;
    countMemory(true);
}

void CBaseGLObject::bindTexture()
{
    // A reload during the upload may make the bitmap let go of this object:
    // it stays alive until the bind is over.
    qel_refptr<CBaseGLObject> keep(getRefCount() > 0 ? this : nullptr);
    const GLenum target = targetOfKind(getTextureKind());
    // What a GPU-only texture holds was rendered into it. Another upload would only allocate
    // storage again and lose that content, so the dirty flag is not looked at.
    if (m_created && m_gpuOnly) {
        ORB_GL(glBindTexture)(target, m_name);
        return;
    }
    // No name is generated and nothing is bound, so m_name stays 0. The flag keeps a bind in every
    // frame from filling the log.
    if (!m_created && isRenderBufferOnlyFormat(m_format)) {
        if (!m_refusalLogged)
            qelLogLine("CGLBitmap: no texture of a stencil format; those exist only as render buffers");
        m_refusalLogged = true;
        return;
    }
    if (m_created && ORB_GL(glIsTexture)(m_name) != GL_TRUE) {
        // Deleted behind our back: a new name with parameters and pixels.
        forgetTexture();
    }
    if (!m_created) {
        createTexture(target);
        return;
    }
    // A clean texture is just bound if the driver still holds it in texture memory; otherwise it
    // goes on to a full upload. The return value is tested because OpenGL leaves the array
    // unwritten when every texture asked about is resident.
    if (!m_dirty) {
        GLboolean resident = GL_FALSE;
        if (ORB_GL(glAreTexturesResident)(1, &m_name, &resident) == GL_TRUE) {
            ORB_GL(glBindTexture)(target, m_name);
            return;
        }
    }
    // The same order as in createTexture, for the same reason: the reload settles the size before
    // it is clamped. The name is kept here, so the parameters set at creation still apply.
    prepareUpload(false);
    clampToLimit();
    ORB_GL(glBindTexture)(target, m_name);
    upload(true);
    m_dirty = false;
    countMemory(true);
}

bool CBaseGLObject::hasFormat(int width, int height, int depth, int format, bool)
{
    if (isClientPacked())
        return m_packedWidth == width && m_packedHeight == height && depth == 1 && m_packedFormat == format;
    // False whenever there is no client copy. A size call during a reload therefore makes a new
    // copy even if the geometry is the one the texture already has.
    return m_client && m_client->getWidth() == width && m_client->getHeight() == height &&
           m_client->getDepth() == depth && m_client->getFormat() == format;
}

void CBaseGLObject::applySize(int width, int height, int depth, int format, bool cube)
{
    // With the same geometry the pixels, the packed bytes and the dirty flag all stay as they are.
    if (hasFormat(width, height, depth, format, cube))
        return;
    // New pixels: the packed copy of the old ones goes.
    m_packed.clear();
    m_packed.shrink_to_fit();
    m_cube = cube ? 1 : 0;
    m_format = format;
    if (m_gpuOnly) {
        m_textureWidth = std::max(width, 0);
        m_textureHeight = std::max(height, 0);
        m_textureDepth = std::max(depth, 0);
        dropClientBitmap();
        return;
    }
    // The sides of the texture are rounded up to powers of two while the client copy keeps the
    // size asked for. A 600 x 400 picture gets a 1024 x 512 texture, and makeUploadCopy stretches
    // the pixels to it.
    m_textureWidth = textureSize(width);
    m_textureHeight = textureSize(height);
    m_textureDepth = textureSize(depth);
    m_dirty = true;
    if (!m_client)
        m_client = new CBinBitmap();
    m_client->setSize(width, height, depth, format, cube);
    countMemory(m_created);
}

// Sizes the texture without making a client copy, so that the pixels can be loaded when they are
// first needed.
void CBaseGLObject::applySize2D(int width, int height, int format)
{
    m_cube = 0;
    m_format = format;
    m_textureDepth = 1;
    if (m_gpuOnly) {
        m_textureWidth = std::max(width, 0);
        m_textureHeight = std::max(height, 0);
        dropClientBitmap();
        return;
    }
    m_textureWidth = textureSize(width);
    m_textureHeight = textureSize(height);
    // Without a name the next bind goes through createTexture, whose prepareUpload has the bitmap
    // reload when there is no source.
    releaseTexture();
}

// Gives up both forms of the pixels, so the size queries fall back to the sides of the texture and
// the object counts no client bytes.
void CBaseGLObject::dropClientBitmap()
{
    m_client.release();
    m_packed.clear();
    m_packed.shrink_to_fit();
    clientCopyTally().change(m_countedClient, 0);
}

// ---------------------------------------------------------------------------
// 2D

void CFixedTexture2D::applyParameters()
{
    // The owner is null once the bitmap has let go of this object. The values used then mean
    // repeat, linear magnification and minification across mipmaps.
    CGLBitmap* b = m_owner;
    const GLenum t = GL_TEXTURE_2D;
    ORB_GL(glTexParameteri)(t, GL_TEXTURE_WRAP_S, wrapMode(b ? b->getWrapS() : 0));
    ORB_GL(glTexParameteri)(t, GL_TEXTURE_WRAP_T, wrapMode(b ? b->getWrapT() : 0));
    // A negative level leaves OpenGL's own default, which allows the full chain.
    if (b && b->getMipMapMaxLevel() >= 0)
        ORB_GL(glTexParameteri)(t, GL_TEXTURE_MAX_LEVEL, b->getMipMapMaxLevel());
    // Sampling then compares the r coordinate with the stored depth and passes where r is less,
    // instead of returning the depth itself.
    if (b && b->getDepthCompare()) {
        ORB_GL(glTexParameteri)(t, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
        ORB_GL(glTexParameteri)(t, GL_TEXTURE_COMPARE_FUNC, GL_LESS);
    }
    ORB_GL(glTexParameteri)(t, GL_TEXTURE_MAG_FILTER, filterMode(b ? b->getMagFilter() : 1, true));
    ORB_GL(glTexParameteri)(t, GL_TEXTURE_MIN_FILTER, filterMode(b ? b->getMinFilter() : 2, false));
}

void CFixedTexture2D::upload(bool again)
{
    // Kept in a member because afterUpload takes no argument; packClient needs it to tell a first
    // upload from one after a change.
    m_uploadingAgain = again;
    const SGLUploadFormat format = getGLUploadFormat(m_format);
    m_compressed = false;
    m_compressedSize = 0;
    if (m_gpuOnly) {
        allocateStorage2D(GL_TEXTURE_2D, m_textureWidth, m_textureHeight, format.storage);
        return;
    }
    const bool compression = m_owner && m_owner->getCompression();
    CBinBitmap* source = getUploadSource();
    GLenum internal = format.storage.internalFormat;
    // Only the plain RGB and RGBA formats are exchanged for a compressed one; all others, such as
    // float or 16-bit formats, keep the internal format of their storage.
    if (compression) {
        if (internal == GL_RGB || internal == GL_RGB8)
            internal = GL_COMPRESSED_RGB_ARB;
        else if (internal == GL_RGBA || internal == GL_RGBA8)
            internal = GL_COMPRESSED_RGBA_ARB;
    }
    // Storage alone is allocated without a source, for depth and stencil formats, and when the
    // source had no pixels. It takes the uncompressed internal format even if compression was
    // asked for.
    if (!source || isDepthOrStencilFormat(m_format) ||
        !uploadFace(GL_TEXTURE_2D, *source, m_textureWidth, m_textureHeight, internal, format, m_mipMapMode))
        allocateStorage2D(GL_TEXTURE_2D, m_textureWidth, m_textureHeight, format.storage);
    if (compression) {
        GLint compressed = 0;
        // The generic compressed formats are a request that the driver may decline, so the result
        // is asked for and not assumed.
        ORB_GL(glGetTexLevelParameteriv)(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
        m_compressed = compressed == 1;
        // The size query is an error on uncompressed levels.
        if (m_compressed) {
            GLint size = 0;
            ORB_GL(glGetTexLevelParameteriv)(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
            m_compressedSize = size;
        }
    }
    afterUpload();
}

void CFixedTexture2D::prepareUpload(bool)
{
    // Nothing to do when pixels are at hand, when the texture takes none, or when there is no
    // bitmap to reload them.
    if (getUploadSource() || m_gpuOnly || !m_owner)
        return;
    // The reload refills the client copy through the bitmap's size and pixel
    // operations; it may replace the bitmap's texture object.
    qel_refptr<CBaseGLObject> keep(getRefCount() > 0 ? this : nullptr);
    m_owner->reload();
}

void CNormalTexture2D::afterUpload()
{
    if (m_gpuOnly || !m_owner)
        return;
    // The client copy can go because prepareUpload has the bitmap reload it before the next
    // upload. A bitmap that cannot reload would lose its pixels here, so its copy is at most
    // packed.
    if (m_owner->canReload()) {
        dropClientBitmap();
        m_owner->release();
        return;
    }
    packClient(m_uploadingAgain);
}

// ---------------------------------------------------------------------------
// Cube map

void CFixedTextureCube::applyParameters()
{
    CGLBitmap* b = m_owner;
    const GLenum t = GL_TEXTURE_CUBE_MAP;
    ORB_GL(glTexParameteri)(t, GL_TEXTURE_WRAP_S, wrapMode(b ? b->getWrapS() : 0));
    ORB_GL(glTexParameteri)(t, GL_TEXTURE_WRAP_T, wrapMode(b ? b->getWrapT() : 0));
    if (b && b->getMipMapMaxLevel() >= 0)
        ORB_GL(glTexParameteri)(t, GL_TEXTURE_MAX_LEVEL, b->getMipMapMaxLevel());
    ORB_GL(glTexParameteri)(t, GL_TEXTURE_MAG_FILTER, filterMode(b ? b->getMagFilter() : 1, true));
    ORB_GL(glTexParameteri)(t, GL_TEXTURE_MIN_FILTER, filterMode(b ? b->getMinFilter() : 2, false));
}

void CFixedTextureCube::upload(bool)
{
    const SGLUploadFormat format = getGLUploadFormat(m_format);
    CBinBitmap* source = m_gpuOnly ? nullptr : getUploadSource();
    // Each face is chosen through the current layer of the client copy itself, so the layer is put
    // back after the loop for whoever uses that copy next.
    const int saved = source ? source->getCurrentLayer() : 0;
    for (int face = 0; face < 6; ++face) {
        // OpenGL numbers the six face targets consecutively, starting with positive x.
        const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
        bool done = false;
        // A source with fewer layers than six leaves the remaining faces with storage only. All
        // six have to be defined at one size, or the cube map is incomplete.
        if (source && face < source->getDepth() && !isDepthOrStencilFormat(m_format)) {
            source->setCurrentLayer(face);
            done = uploadFace(target, *source, m_textureWidth, m_textureHeight, format.storage.internalFormat, format,
                              m_mipMapMode);
        }
        if (!done)
            allocateStorage2D(target, m_textureWidth, m_textureHeight, format.storage);
    }
    if (source)
        source->setCurrentLayer(saved);
    if (!m_gpuOnly)
        afterUpload();
}

// ---------------------------------------------------------------------------
// 3D

void CFixedTexture3D::applyParameters()
{
    // The wrap modes and filters are fixed for volumes; the settings of the bitmap are not
    // consulted here.
    const GLenum t = GL_TEXTURE_3D;
    ORB_GL(glTexParameteri)(t, GL_TEXTURE_WRAP_S, GL_REPEAT);
    ORB_GL(glTexParameteri)(t, GL_TEXTURE_WRAP_T, GL_REPEAT);
    ORB_GL(glTexParameteri)(t, GL_TEXTURE_WRAP_R, GL_REPEAT);
    ORB_GL(glTexParameteri)(t, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    ORB_GL(glTexParameteri)(t, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
}

void CFixedTexture3D::upload(bool)
{
    const SGLUploadFormat format = getGLUploadFormat(m_format);
    const int w = m_textureWidth, h = m_textureHeight, d = m_textureDepth;
    CBinBitmap* source = m_gpuOnly ? nullptr : getUploadSource();
    // The upload copy has 3 bytes per pixel in format 1 and 4 in format 3; the slice size has to
    // follow that for the copying below to fit.
    const int bytes = format.copyFormat == 1 ? 3 : 4;
    // In 64 bits, as volumes grow quickly: 2048 x 2048 pixels of 4 bytes make 16777216 bytes per
    // slice, and 512 such slices already need 2^33 bytes.
    const int64_t sliceBytes = int64_t(w) * h * bytes;
    // One contiguous block of every slice; a volume that does not fit the
    // software bitmap's limit gets storage only.
    if (source && source->getDepth() > 0 && sliceBytes * d <= CBinBitmap::kMaxBytes) {
        // Filled with zeros, so a slice whose copy fails below is uploaded as zeros and not as
        // leftover memory.
        std::vector<uint8_t> volume(static_cast<size_t>(sliceBytes * d), 0);
        const int saved = source->getCurrentLayer();
        for (int z = 0; z < d; ++z) {
            // Picks a source layer for each texture slice without blending. Five layers in a
            // texture of depth 8 are taken as 0, 0, 1, 1, 2, 3, 3, 4; the index stays below the
            // source depth because z is below d.
            source->setCurrentLayer(static_cast<int>(int64_t(z) * source->getDepth() / d));
            qel_refptr<CBinBitmap> copy = makeUploadCopy(*source, w, h, format.copyFormat);
            if (!copy)
                continue;
            CBitmapLock lk;
            copy->lock(lk);
            // A copy of any other size would write beyond its slice or leave it partly filled, so
            // that slice is left at zero.
            if (lk.data && int64_t(lk.rowSize) * lk.height == sliceBytes)
                std::memcpy(volume.data() + z * sliceBytes, lk.data, static_cast<size_t>(sliceBytes));
            copy->unlock(lk);
        }
        source->setCurrentLayer(saved);
        CUnpackAlignment alignment;
        ORB_GL(glTexImage3D)(GL_TEXTURE_3D, 0, static_cast<GLint>(format.storage.internalFormat), w, h, d, 0,
                             format.pixelFormat, format.pixelType, volume.data());
    } else {
        // Reached without a source and for volumes that are too large. The storage triple is used
        // because no pixels are handed over.
        ORB_GL(glTexImage3D)(GL_TEXTURE_3D, 0, static_cast<GLint>(format.storage.internalFormat), w, h, d, 0,
                             format.storage.dataFormat, format.storage.type, nullptr);
    }
    // The minification filter needs the whole chain.
    if (glGenerateMipmapEXT)
        ORB_GL(glGenerateMipmapEXT)(GL_TEXTURE_3D);
    else
        ORB_GL(glTexParameteri)(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, 0);
    afterUpload();
}
