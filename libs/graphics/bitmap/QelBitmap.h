// CQelBitmap: the engine's image. A width x height x depth block of pixels in
// one of the twelve pixel formats (bitmap/PixelFormat.h), the texture
// settings a back end needs, and the record of how it was loaded so that it
// can be released and reloaded. The base holds no pixel memory: every pixel
// access goes through lock/unlock, which the back ends implement (the
// software bitmap CBinBitmap keeps its pixels in memory).
#pragma once

#include <atomic>
#include <cstdint>

#include "bitmap/PixelFormat.h"
#include "containers/Array2D.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CStream;
class CQelBitmap;
class CQelCanvas;

// Told when the owner changed a bitmap's content (the client's dynamic
// material refreshes itself).
class CQelBitmapUpdateInterface : public ReferenceADR {
public:
    virtual void bitmapChanged(CQelBitmap* bitmap) = 0;
};

// The cancellation object of the long bulk transfers: the copy loops test the
// stop flag every eighth row and stop when it is set. May be set from any
// thread.
class CBitmapCancel : public ReferenceQelOB {
public:
    void requestStop() { m_stop.store(true); }
    bool isStopRequested() const { return m_stop.load(); }

private:
    std::atomic<bool> m_stop{false};
};

// What lockCanvas hands out: a canvas that draws into the current layer. Its
// users hold it as a local variable while they draw:
//
//   CBitmapCanvasAccess access;
//   access.active = true;           // end the access when the record goes
//   bitmap->lockCanvas(access);     // sets owner, canvas and pixels
//   ... draw on access.canvas ...   // unlockCanvas, or leave it to the end
//
// lockCanvas records the bitmap as owner when it opens an access, and
// unlockCanvas clears it, so an access is never ended twice.
struct CBitmapCanvasAccess {
    // Set by the user before lockCanvas: the record ends an access that is
    // still open when it is destroyed.
    bool active = false;
    CQelBitmap* owner = nullptr;  // set by lockCanvas, cleared by unlockCanvas
    CQelCanvas* canvas = nullptr; // one reference while the access is open
    CBitmapLock pixels;           // the pixel description as lock fills it
    // Two counted references that travel with the access; none at the start.
    qel_refptr<ReferenceQelOB> first;
    qel_refptr<ReferenceQelOB> second;

    CBitmapCanvasAccess() = default;
    CBitmapCanvasAccess(const CBitmapCanvasAccess&) = delete;
    CBitmapCanvasAccess& operator=(const CBitmapCanvasAccess&) = delete;
    // When active with an owner: owner->unlockCanvas(*this). Then releases the
    // second reference, then the first.
    ~CBitmapCanvasAccess();
};

// How a bitmap was loaded. Type 0 none, 1 colour image from a file, 2 alpha
// image from a file, 3 colour image from a stream, 4 alpha image from a
// stream. The same five fields lead every peak-store entry.
struct SBitmapLoadCommand {
    int32_t type = 0;
    CQelString fileName;
    bool setSize = true;
    bool clearOtherChannel = true;
    int32_t loadMode = 0;
};

class CQelBitmap : public ReferenceADR {
public:
    enum Mode : int32_t { Mode2D = 1, ModeVolume = 2, ModeCube = 3 };
    // Save types of the file side.
    enum SaveType : int { SaveBMP = 0, SaveJPEG = 1, SaveTIFF = 2, SaveTARGA = 3, SavePNG = 4, SaveGIF = 5, SavePCX = 6 };

    CQelBitmap() = default;
    ~CQelBitmap() override = default;
    CQelBitmap(const CQelBitmap&) = delete;
    CQelBitmap& operator=(const CQelBitmap&) = delete;

    // --- texture settings, read only by the back ends
    void setWrapS(int v) { m_wrapS = v; }
    int getWrapS() const { return m_wrapS; }
    void setWrapT(int v) { m_wrapT = v; }
    int getWrapT() const { return m_wrapT; }
    void setMagFilter(int v) { m_magFilter = v; }
    int getMagFilter() const { return m_magFilter; }
    void setMinFilter(int v) { m_minFilter = v; }
    int getMinFilter() const { return m_minFilter; }
    void setMipMapMaxLevel(int v) { m_mipMapMaxLevel = v; }
    int getMipMapMaxLevel() const { return m_mipMapMaxLevel; }
    void setDepthCompare(bool v) { m_depthCompare = v; }
    bool getDepthCompare() const { return m_depthCompare; }
    void setCompression(bool v) { m_compression = v; }
    bool getCompression() const { return m_compression; }
    void setDeferred(bool v) { m_deferred = v; }
    bool isDeferred() const { return m_deferred; }
    void setLoadImmediately(bool v) { m_loadImmediately = v; }
    bool getLoadImmediately() const { return m_loadImmediately; }
    // A texture of the 3D scene (terrain, blocks, models): its upload is
    // no larger than the player's texture size setting. GUI images, fonts
    // and render targets keep their size.
    void setSceneTexture(bool v) { m_sceneTexture = v; }
    bool isSceneTexture() const { return m_sceneTexture; }
    // Whether the last load from a file or stream failed (the bitmap then
    // holds the missing-image pattern).
    bool getLoadFailed() const { return m_loadFailed; }
    void setChangePending(bool v) { m_changePending = v; }
    bool isChangePending() const { return m_changePending; }
    int getRowSize() const { return m_rowSize; }
    const SBitmapLoadCommand& getLoadCommand() const { return m_loadCommand; }

    // --- virtual operations
    // Calls bitmapChanged(this) on the update interface when one is set.
    virtual void notifyChanged();
    // True when the four numbers equal the bitmap's and the bitmap is a cube
    // map exactly when cube is set.
    virtual bool hasFormat(int width, int height, int depth, int format, bool cube);
    // A bitmap (one new reference for the caller) with this bitmap's pixels
    // in that size and format; null in the base.
    virtual CQelBitmap* createNewFormat(int width, int height, int format) { return nullptr; }
    // Depth 1, mode 1.
    virtual void setSize(int width, int height, int format);
    virtual void setSize2D(int width, int height, int format) { setSize(width, height, format); }
    // setSize2D, then records the size in the peak store.
    virtual void setSizeAndRecord(int width, int height, int format, int64_t fileSize);
    // Stores the numbers; mode 1 for depth 1, else 3 with cube, else 2.
    virtual void setSize(int width, int height, int depth, int format, bool cube);
    virtual void setSizeCube(int width, int height, int format) { setSize(width, height, 6, format, true); }
    // Maps the current layer into the record; the base maps nothing.
    virtual void lock(CBitmapLock& record) {}
    virtual void unlock(CBitmapLock& record) {}

    virtual void getAsArrayVec(Array2D<CVector4>& array, CBitmapCancel* cancel);
    // The rectangle with wrap-around: columns and rows outside the bitmap
    // continue at the opposite edge, for any offset. The flag is not used.
    virtual void getAsArrayVecRect(Array2D<CVector4>& array, CBitmapCancel* cancel, const CIntRect& rect, bool flag);
    virtual void setAsArrayVec(const Array2D<CVector4>& array, int format, CBitmapCancel* cancel);
    virtual void setAsArrayVecRect(const Array2D<CVector4>& array, int format, CBitmapCancel* cancel,
                                   const CIntRect& rect);
    // Four floats per pixel, interleaved R, G, B, A.
    virtual void getAsArray(Array2D<float>& array, CBitmapCancel* cancel);
    virtual void setAsArray(const Array2D<float>& array, int format, CBitmapCancel* cancel);
    virtual void fill(const CVector4& colour);

    virtual int64_t getDataSize();
    virtual int getWidth() { return m_width; }
    virtual int getHeight() { return m_height; }
    virtual int getDepth() { return m_depth; }
    virtual int getFormat() { return m_format; }
    virtual CVector2 getSizeF() { return CVector2(static_cast<float>(m_width), static_cast<float>(m_height)); }
    virtual CIntRect getRect(int inset) { return CIntRect(inset, inset, m_width - inset, m_height - inset); }
    virtual void update() {}
    virtual void setDepthBuffer(bool on) {}
    virtual int getBitmapMode() { return m_bitmapMode; }
    virtual void setCurrentLayer(int index) { m_currentLayer = index; }
    virtual int getCurrentLayer() { return m_currentLayer; }

    // Raw form inside another stream: width, height, depth, format, row size
    // (int32 each), then row size x height bytes for every layer. The reader
    // checks every number against the bytes the stream holds and a cap; on
    // any mismatch it returns false and the bitmap stays as it was.
    virtual bool readRawData(CStream& stream);
    virtual void writeRawData(CStream& stream);
    // width x height x bits / 8 bytes of the current layer, no header.
    virtual void readPixels(CStream& stream);
    virtual void writePixels(CStream& stream);
    // 16 x 16 squares: all bytes 255 where bit 4 of row and column differ.
    virtual void loadChecker();

    virtual void reload();
    virtual void reloadInto(CQelBitmap& target);
    virtual bool canReload();
    virtual bool isLoaded() { return true; }
    virtual void release() {}
    // The pixels are final for now (an atlas page once its last item was
    // drawn): a bitmap that can hold them packed until they are read again
    // does so. The pixels read back the same.
    virtual void keepPacked() {}

    // --- the file side (bitmap/BitmapFile.cpp)
    virtual void loadFromFileDeferred(const CQelString& name, bool setSize, bool clearOtherChannel, int loadMode);
    virtual void loadAlphaFromFileDeferred(const CQelString& name, bool setSize, bool clearOtherChannel);
    virtual void loadFromFile(const CQelString& name, bool setSize, bool clearOtherChannel, int loadMode);
    virtual void loadAlphaFromFile(const CQelString& name, bool setSize, bool clearOtherChannel);
    virtual void loadFromStream(const CQelString& name, CStream& stream, bool setSize, bool clearOtherChannel,
                                int loadMode);
    virtual void loadAlphaFromStream(const CQelString& name, CStream& stream, bool setSize, bool clearOtherChannel);
    // Encodes into the stream; false (with a message) when the encoder fails.
    virtual bool saveToStream(CStream& stream, int type, bool alphaAsGrey, int quality);
    // Saves keeping two older versions (name + "old1", name + "old2"). The
    // older files move only after the new one was written completely.
    virtual bool saveToFileWithBackups(const CQelString& name, int type);
    // Replaces the file through a temporary file; a failure is reported and
    // leaves an existing file as it was.
    virtual bool saveToFile(const CQelString& name, int type);

    virtual void lockCanvas(CBitmapCanvasAccess& access) {}
    virtual void lockCanvas(CBitmapCanvasAccess& access, int option) { lockCanvas(access); }
    virtual void unlockCanvas(CBitmapCanvasAccess& access) {}

    virtual void setPalette(ReferenceQelOB* palette) { m_palette = palette; }
    virtual ReferenceQelOB* getPalette() { return m_palette.get(); }
    virtual void setUserValue(int v) { m_userValue = v; }
    virtual int getUserValue() { return m_userValue; }
    virtual void setUserValue2(int v) { m_userValue2 = v; }
    virtual int getUserValue2() { return m_userValue2; }

    // Set by the owner; notifyChanged calls it.
    qel_refptr<CQelBitmapUpdateInterface> m_updateInterface;

protected:
    // The decoded image (an opaque FreeImage bitmap) into this bitmap.
    void convertColourImage(void* image, const CQelString& name, bool setSize, bool clearOtherChannel, int loadMode);
    void convertAlphaImage(void* image, const CQelString& name, bool setSize, bool clearOtherChannel);
    // Type detection, decoding, flipping and conversion of a stream.
    void decodeStream(CStream& stream, const CQelString& name, bool alpha, bool setSize, bool clearOtherChannel,
                      int loadMode);
    // The bitmap a failed decode leaves: 64 x 64 RGB with the checkerboard.
    void setUndecodable();
    // Sizes the bitmap for the recorded deferred load (alpha: the alpha file).
    void answerDeferredLoad(bool alpha);
    // Encodes into the memory stream; false when FreeImage refuses.
    bool encodeImage(CStream& out, int type, bool streamForm, bool alphaAsGrey, int quality);

    int32_t m_wrapS = 0;
    int32_t m_wrapT = 0;
    int32_t m_magFilter = 1;
    int32_t m_minFilter = 2;
    int32_t m_mipMapMaxLevel = -1;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_depth = 0;
    int32_t m_rowSize = 0;
    int32_t m_currentLayer = 0;
    int32_t m_format = 1;
    bool m_depthCompare = false;
    int32_t m_bitmapMode = Mode2D;
    qel_refptr<ReferenceQelOB> m_palette;
    int32_t m_userValue = 0;
    int32_t m_userValue2 = 0;
    bool m_deferred = false;
    bool m_loadImmediately = false;
    bool m_compression = false;
    bool m_changePending = false;
    bool m_loadFailed = false;
    bool m_sceneTexture = false;
    SBitmapLoadCommand m_loadCommand;
};

// width x height x (6 for a cube, else depth) x (bits of the format / 8).
int64_t getBitmapSize(int width, int height, int depth, int format, bool cube);
