// Image files through FreeImage: loading colour and alpha images from files
// and streams, deferred loads answered from the peak store, and saving.
#include <FreeImage.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "bitmap/BitmapFile.h"
#include "bitmap/BitmapPeakStore.h"
#include "bitmap/ImageHeader.h"
#include "bitmap/QelBitmap.h"
#include "core/Report.h"
#include "io/FileSystem.h"
#include "io/MemoryStream.h"
#include "io/Stream.h"
#include "software/BinBitmap.h"
#include "software/BinCanvas.h"
#include "system/LoadTimer.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"
#include "text/Translation.h"

namespace {

// Colour files up to this size are read into memory in one piece.
constexpr int64_t kMemoryLoadLimit = 0x3FFFFF;

// --- the I/O table over a CStream

// The image library does not always look at the count a read returns: its
// signature checks compare whole buffers even when the file is shorter than
// the signature. Bytes that did not arrive therefore read as zeros, never as
// whatever the library's buffer held before.
unsigned DLL_CALLCONV streamRead(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    const uint64_t total = uint64_t(size) * count;
    if (total == 0)
        return 0;
    const int wanted = static_cast<int>(std::min<uint64_t>(total, INT_MAX));
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    int got = 0;
    while (got < wanted) {
        const int n = static_cast<CStream*>(handle)->read(bytes + got, wanted - got);
        if (n <= 0)
            break;
        got += n;
    }
    std::memset(bytes + got, 0, static_cast<size_t>(wanted - got));
    return static_cast<unsigned>(got) / size;
}

unsigned DLL_CALLCONV streamWrite(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    const uint64_t total = uint64_t(size) * count;
    if (total == 0)
        return 0;
    const int wanted = static_cast<int>(std::min<uint64_t>(total, INT_MAX));
    const int put = static_cast<CStream*>(handle)->write(buffer, wanted);
    return put > 0 ? static_cast<unsigned>(put) / size : 0;
}

int DLL_CALLCONV streamSeek(fi_handle handle, long offset, int origin)
{
    CStream* s = static_cast<CStream*>(handle);
    const int off = static_cast<int>(std::clamp<long>(offset, INT_MIN, INT_MAX));
    if (origin == SEEK_SET)
        s->seek(off, 0);
    else if (origin == SEEK_CUR)
        s->seek(off, 1);
    else if (origin == SEEK_END)
        s->seek(off, 2);
    return 0;
}

long DLL_CALLCONV streamTell(fi_handle handle) { return static_cast<long>(static_cast<CStream*>(handle)->tell()); }

// Encoders (TIFF) may seek past the end of what they wrote and go on writing
// there; the gap is filled with zero bytes, as a file would read it.
int DLL_CALLCONV streamSeekForWriting(fi_handle handle, long offset, int origin)
{
    CStream* s = static_cast<CStream*>(handle);
    int64_t target = -1;
    if (origin == SEEK_SET)
        target = offset;
    else if (origin == SEEK_CUR)
        target = s->tell() + offset;
    streamSeek(handle, offset, origin);
    if (target > s->tell() && target <= INT_MAX) {
        static const uint8_t zeros[256] = {};
        s->seek(0, 2);
        while (s->tell() < target) {
            const int step = static_cast<int>(std::min<int64_t>(sizeof zeros, target - s->tell()));
            if (s->write(zeros, step) != step)
                break;
        }
    }
    return 0;
}

FreeImageIO makeIO()
{
    FreeImageIO io;
    io.read_proc = streamRead;
    io.write_proc = streamWrite;
    io.seek_proc = streamSeek;
    io.tell_proc = streamTell;
    return io;
}

FreeImageIO makeWriteIO()
{
    FreeImageIO io = makeIO();
    io.seek_proc = streamSeekForWriting;
    return io;
}

// --- file access: content names through the mounted file system, names with
// the disk-path mark directly on disk.

bool isDiskName(const CQelString& name) { return name.length() > 0 && name.c_str()[0] == kDiskPathMark; }

CQelString withoutMark(const CQelString& name)
{
    return isDiskName(name) ? CQelString(name, 1, name.length() - 1) : name;
}

CStream* openImageFile(const CQelString& name)
{
    if (isDiskName(name))
        return CFileSystem::getInstance()->openDiskFile(name, 0);
    return fileExists(name) ? openFile(name, 0) : nullptr;
}

int64_t imageFileSize(const CQelString& name)
{
    if (isDiskName(name))
        return std::max<int64_t>(0, CFileSystem::getInstance()->getDiskFileSize(name));
    if (!fileExists(name))
        return 0;
    return getFileSize(name);
}

bool readWholeImageFile(const CQelString& name, CMemoryStream& memory)
{
    if (isDiskName(name))
        return memory.loadFromFile(withoutMark(name)) == CMemoryStream::ResultOk;
    // A missing file leaves the stream empty; the type detection reports it.
    return fileExists(name) && memory.loadFromFileSystem(name) == CMemoryStream::ResultOk;
}

void report(const CQelString& text) { CQelGeneralGUI::errorMessage(0, text); }

CQelString cannotOpenText(const CQelString& name) { return translated(u"Die Datei '") + name + translated(u"' konnte nicht geöffnet werden."); }

struct ScopedTiming {
    CTimeMeasurementScope scope;
    ScopedTiming() { scope.start(0); }
    ~ScopedTiming() { scope.stop(); }
};

FREE_IMAGE_FORMAT saveFormatOf(int type)
{
    switch (type) {
    case 0:
        return FIF_BMP;
    case 1:
        return FIF_JPEG;
    case 2:
        return FIF_TIFF;
    case 3:
        return FIF_TARGA;
    case 4:
        return FIF_PNG;
    case 5:
        return FIF_GIF;
    case 6:
        return FIF_PCX;
    default:
        return FIF_UNKNOWN;
    }
}

// Reduces to a palette with the Wu quantizer; an image the quantizer does not
// take in 32 bits is reduced from 24 bits. The input is unloaded.
FIBITMAP* quantize(FIBITMAP* image)
{
    FIBITMAP* q = FreeImage_ColorQuantize(image, FIQ_WUQUANT);
    if (!q && FreeImage_GetBPP(image) != 24) {
        FIBITMAP* rgb = FreeImage_ConvertTo24Bits(image);
        if (rgb) {
            q = FreeImage_ColorQuantize(rgb, FIQ_WUQUANT);
            FreeImage_Unload(rgb);
        }
    }
    FreeImage_Unload(image);
    return q;
}

CQelString undetectedText(const CQelString& name)
{
    return translated(u"Der Typ des Streamobjekts ") + name + translated(u"konnte nicht erkannt werden.");
}

CQelString undecodableText(const CQelString& name) { return u"Error loading file" + name + translated(u"konnte nicht erkannt werden."); }

CQelString number(int64_t value) { return fromUtf8(std::to_string(value)); }

CQelString tooLargeText(const CQelString& name, const SImageExtent& e)
{
    return translated(u"Das Bild ") + name + translated(u" ist zu groß (") + number(e.width) + u" x " +
           number(e.height) + translated(u" Pixel); geladen werden höchstens ") + number(kMaxImageSide) +
           translated(u" Pixel je Seite, ") + number(kMaxImagePixels) + translated(u" Pixel und ") +
           number(kMaxImageBytes >> 20) + u" MB.";
}

// Formats the image library detects but whose readers write outside their
// buffers, end the program, never end or take gigabytes on damaged files
// (found by fuzzing, each with a few hundred bytes): Photoshop documents, X
// pixmaps, QuickDraw pictures, JPEG XR (whose library stops the program on
// a failed assertion), IFF pictures (whose chunk loop runs on when the
// sizes disagree), OpenEXR (whose library allocates what its headers and
// channels claim) and Radiance HDR (whose reader writes past its picture
// for a negative width). The last two are float pictures, which never
// become bitmaps here anyway. No game content uses them, and images come
// from mods and players' folders, so they are refused after detection
// instead of decoded.
bool isUnreadFormat(FREE_IMAGE_FORMAT fif)
{
    return fif == FIF_PSD || fif == FIF_XPM || fif == FIF_PICT || fif == FIF_JXR || fif == FIF_IFF ||
           fif == FIF_EXR || fif == FIF_HDR;
}

CQelString unreadFormatText(const CQelString& name, FREE_IMAGE_FORMAT fif)
{
    return translated(u"Das Bild ") + name + translated(u" wird nicht geladen: Dateien des Typs ") +
           fromUtf8(FreeImage_GetFormatFromFIF(fif)) + translated(u" werden nicht gelesen.");
}

// The formats whose size is read by our own header readers: the image
// library has no header-only load for them.
bool ownHeaderKind(FREE_IMAGE_FORMAT fif, EImageHeaderKind& kind)
{
    switch (fif) {
    case FIF_GIF: kind = EImageHeaderKind::GIF; return true;
    case FIF_DDS: kind = EImageHeaderKind::DDS; return true;
    case FIF_SGI: kind = EImageHeaderKind::SGI; return true;
    case FIF_MNG: kind = EImageHeaderKind::MNG; return true;
    case FIF_XBM: kind = EImageHeaderKind::XBM; return true;
    case FIF_J2K: kind = EImageHeaderKind::J2K; return true;
    case FIF_JP2: kind = EImageHeaderKind::JP2; return true;
    case FIF_KOALA: kind = EImageHeaderKind::Koala; return true;
    default: return false;
    }
}

void seekTo(CStream& stream, int64_t position)
{
    stream.seek(static_cast<int>(std::clamp<int64_t>(position, 0, INT_MAX)), CStream::SeekSet);
}

// Whether the stream holds at least count bytes from start.
bool holdsBytes(CStream& stream, int64_t start, int64_t count)
{
    if (count <= 0)
        return true;
    if (start + count > INT_MAX)
        return false;
    seekTo(stream, start + count - 1);
    uint8_t last = 0;
    return stream.read(&last, 1) == 1;
}

// Pixel maps (PBM, PGM, PPM, raw or text, and PFM) keep their pixels
// uncompressed, one byte or more for every eight bits of the decoded image;
// the image library reads them sample by sample and goes on reading past
// the end of a file that is cut short, for every sample it claims.
bool isPixelMap(FREE_IMAGE_FORMAT fif)
{
    return fif == FIF_PBM || fif == FIF_PBMRAW || fif == FIF_PGM || fif == FIF_PGMRAW || fif == FIF_PPM ||
           fif == FIF_PPMRAW || fif == FIF_PFM;
}

// What the header of the image at start declares, its pixels not decoded:
// the image library's header-only load where it has one (which also gives
// the bits per pixel), else our own header readers (bpp stays 0). False when
// the header cannot be read; then no decoder can make an image of it either.
bool readImageExtent(FREE_IMAGE_FORMAT fif, CStream& stream, int64_t start, SImageExtent& extent, int& bpp)
{
    bpp = 0;
    if (FreeImage_FIFSupportsNoPixels(fif)) {
        FreeImageIO io = makeIO();
        seekTo(stream, start);
        FIBITMAP* header = FreeImage_LoadFromHandle(fif, &io, static_cast<fi_handle>(&stream), FIF_LOAD_NOPIXELS);
        if (!header)
            return false;
        bpp = static_cast<int>(FreeImage_GetBPP(header));
        extent = imageExtent(FreeImage_GetWidth(header), FreeImage_GetHeight(header), bpp);
        FreeImage_Unload(header);
        // A pixel map shorter than its pixels is damaged.
        return !isPixelMap(fif) || !imageExtentAllowed(extent) || holdsBytes(stream, start, extent.bytes / 8);
    }
    EImageHeaderKind kind;
    return ownHeaderKind(fif, kind) && readDeclaredExtent(kind, stream, start, extent);
}

// Type detection and the size check before any pixel is decoded. Reports
// what stops the load; otherwise the stream is back at start and the image's
// type is returned.
FREE_IMAGE_FORMAT checkImage(CStream& stream, const CQelString& name, SImageExtent& extent, int& bpp)
{
    const int64_t start = stream.tell();
    FreeImageIO io = makeIO();
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromHandle(&io, static_cast<fi_handle>(&stream), 0);
    if (fif == FIF_UNKNOWN) {
        report(undetectedText(name));
        return FIF_UNKNOWN;
    }
    if (isUnreadFormat(fif)) {
        report(unreadFormatText(name, fif));
        return FIF_UNKNOWN;
    }
    if (!declaredLengthsFitStream(stream, start) || (fif == FIF_ICO && !iconPagesSound(stream, start)) ||
        (fif == FIF_TARGA && !targaDataWithinStream(stream, start)) ||
        (isPixelMap(fif) && !pixelMapNumbersSound(stream, start)) ||
        (fif == FIF_TIFF && !tiffSamplesSound(stream, start)) ||
        (fif == FIF_RAS && !sunRasterHeaderSound(stream, start)) ||
        !readImageExtent(fif, stream, start, extent, bpp)) {
        report(undecodableText(name));
        return FIF_UNKNOWN;
    }
    if (!imageExtentAllowed(extent)) {
        report(tooLargeText(name, extent));
        return FIF_UNKNOWN;
    }
    seekTo(stream, start);
    return fif;
}

// Fills the locked layer with opaque black after a size or format mismatch.
void fillBlack(const CBitmapLock& lk)
{
    std::vector<CVector4> row(static_cast<size_t>(std::max(0, lk.width)), CVector4(0, 0, 0, 1));
    for (int y = 0; y < lk.height; ++y)
        writePixelSpan(lk, row.data(), y, 0, lk.width, 0);
}

} // namespace

// ---------------------------------------------------------------------------

CQelString getBitmapFileFormats()
{
    return CQelString(u"BMP files (*.bmp)|*.bmp;*.BMP|JPEG files (*.jpg)|*.jpg;*.JPG|TIFF files (*.tif)|*.tif;*.TIF|"
                      u"TARGA files (*.tga)|*.tga;*.TGA|PNG files (*.png)|*.png;*.PNG|GIF files (*.gif)|*.gif;*.GIF|"
                      u"PCX files (*.pcx)|*.pcx;*.PCX");
}

CQelString getBitmapFileFormatsLoad()
{
    return CQelString(
        u"Bilddateien|*.bmp;*.jpg;*.tif;*.tga;*.png;*.gif;*.pcx;*.ico;*.dds;*.xbm;*.xpm;*.psd;*.ppm;*.jng;*.BMP;*.JPG;"
        u"*.JP2;*.TIF;*.TGA;*.PNG;*.GIF;*.PCX;*.ICO;*.DDS;*.XBM;*.XPM;*.PSD;*.PPM;*.JNG|BMP files (*.bmp)|*.bmp;*.BMP|"
        u"JPEG files (*.jpg)|*.jpg;*.JPG|JPEG 2000 files (*.jp2)|*.jp2;*.JP2|TIFF files (*.tif)|*.tif;*.TIF|"
        u"TARGA files (*.tga)|*.tga;*.TGA|PNG files (*.png)|*.png;*.PNG|GIF files (*.gif)|*.gif;*.GIF|"
        u"PCX files (*.pcx)|*.pcx;*.PCX");
}

CQelString getBitmapFileExtension(int type)
{
    static const char16_t* const extensions[7] = {u".bmp", u".jpg", u".tif", u".tga", u".png", u".gif", u".pcx"};
    if (type < 0 || type > 6)
        return CQelString(u".error");
    return CQelString(extensions[type]);
}

namespace {

// What the image library says while this thread decodes a picture. The JPEG
// reader's warnings (a file cut short, corrupt data) come with a picture
// whose damaged part it filled in by itself: such a picture is refused.
thread_local std::string* tl_decodeMessages = nullptr;

void keepDecodeMessage(FREE_IMAGE_FORMAT, const char* message)
{
    if (!tl_decodeMessages || !message)
        return;
    if (!tl_decodeMessages->empty())
        tl_decodeMessages->append("; ");
    tl_decodeMessages->append(message);
}

void listenToDecodeMessages()
{
    static std::once_flag once;
    std::call_once(once, [] { FreeImage_SetOutputMessage(keepDecodeMessage); });
}

} // namespace

void initialiseImageLibrary()
{
    FreeImage_Initialise(FALSE);
    listenToDecodeMessages();
}

void shutdownImageLibrary() { FreeImage_DeInitialise(); }

bool probeImageExtent(CStream& stream, const CQelString& name, SImageExtent& extent)
{
    const int64_t start = stream.tell();
    int bpp = 0;
    const bool known = checkImage(stream, name, extent, bpp) != FIF_UNKNOWN;
    seekTo(stream, start);
    return known;
}

bool loadArrayVecFromFile(const CQelString& name, Array2D<CVector4>& array)
{
    CBinCreator creator;
    qel_refptr<CQelBitmap> bitmap = creator.createBitmap();
    bitmap->loadFromFile(name, true, true, 0);
    bitmap->getAsArrayVec(array, nullptr);
    return !bitmap->getLoadFailed();
}

bool saveArrayVecToFile(const Array2D<CVector4>& array, int format, const CQelString& name, int type)
{
    CBinCreator creator;
    qel_refptr<CQelBitmap> bitmap = creator.createBitmap();
    bitmap->setAsArrayVec(array, format, nullptr);
    return bitmap->saveToFile(name, type);
}

// ---------------------------------------------------------------------------
// Loading

void CQelBitmap::setUndecodable()
{
    m_loadFailed = true;
    setSize(64, 64, 1);
    // Never leave undefined pixels on screen: the missing-image pattern.
    loadChecker();
}

void CQelBitmap::loadFromFile(const CQelString& name, bool setSizeFlag, bool clearOtherChannel, int loadMode)
{
    ScopedTiming timing;
    if (m_deferred && !(name == m_loadCommand.fileName))
        m_deferred = false;
    m_loadCommand = SBitmapLoadCommand{1, name, setSizeFlag, clearOtherChannel, loadMode};
    qel_refptr<CStream> stream;
    if (imageFileSize(name) > kMemoryLoadLimit) {
        stream = openImageFile(name);
    } else {
        // A file that cannot be read leaves the memory stream empty; the
        // type detection below then reports it.
        CMemoryStream* memory = new CMemoryStream();
        stream = memory;
        readWholeImageFile(name, *memory);
    }
    if (!stream) {
        m_loadFailed = true;
        report(cannotOpenText(name));
        return;
    }
    decodeStream(*stream, name, false, setSizeFlag, clearOtherChannel, loadMode);
}

void CQelBitmap::loadAlphaFromFile(const CQelString& name, bool setSizeFlag, bool clearOtherChannel)
{
    ScopedTiming timing;
    if (m_deferred && !(name == m_loadCommand.fileName))
        m_deferred = false;
    m_loadCommand = SBitmapLoadCommand{2, name, setSizeFlag, clearOtherChannel, 0};
    qel_refptr<CStream> stream = openImageFile(name);
    if (!stream) {
        report(cannotOpenText(name));
        return;
    }
    decodeStream(*stream, name, true, setSizeFlag, clearOtherChannel, 0);
}

void CQelBitmap::loadFromStream(const CQelString& name, CStream& stream, bool setSizeFlag, bool clearOtherChannel,
                                int loadMode)
{
    m_deferred = false;
    m_loadCommand = SBitmapLoadCommand{3, name, setSizeFlag, clearOtherChannel, loadMode};
    decodeStream(stream, name, false, setSizeFlag, clearOtherChannel, loadMode);
}

void CQelBitmap::loadAlphaFromStream(const CQelString& name, CStream& stream, bool setSizeFlag, bool clearOtherChannel)
{
    m_deferred = false;
    m_loadCommand = SBitmapLoadCommand{4, name, setSizeFlag, clearOtherChannel, 0};
    decodeStream(stream, name, true, setSizeFlag, clearOtherChannel, 0);
}

void CQelBitmap::decodeStream(CStream& stream, const CQelString& name, bool alpha, bool setSizeFlag,
                              bool clearOtherChannel, int loadMode)
{
    m_loadFailed = false;
    SImageExtent extent;
    int bpp = 0;
    const FREE_IMAGE_FORMAT fif = checkImage(stream, name, extent, bpp);
    if (fif == FIF_UNKNOWN) {
        setUndecodable();
        return;
    }
    FreeImageIO io = makeIO();
    listenToDecodeMessages();
    std::string messages;
    tl_decodeMessages = &messages;
    FIBITMAP* image = FreeImage_LoadFromHandle(fif, &io, static_cast<fi_handle>(&stream), 0);
    tl_decodeMessages = nullptr;
    if (!image) {
        report(undecodableText(name));
        setUndecodable();
        return;
    }
    if (fif == FIF_JPEG && !messages.empty()) {
        FreeImage_Unload(image);
        report(u"The image " + name + u" is damaged (" + fromUtf8(messages) + u"); it is not used.");
        setUndecodable();
        return;
    }
    // Bitmap rows are stored top row first.
    FreeImage_FlipVertical(image);
    if (alpha)
        convertAlphaImage(image, name, setSizeFlag, clearOtherChannel);
    else
        convertColourImage(image, name, setSizeFlag, clearOtherChannel, loadMode);
}

namespace {

// Replaces the image by one of the bitmap's size (bilinear) when set-size is
// clear and the sizes differ. Returns the image to go on with (the input is
// unloaded when it was replaced; null when rescaling failed).
FIBITMAP* fitToBitmap(FIBITMAP* image, int width, int height)
{
    if (static_cast<int>(FreeImage_GetWidth(image)) == width && static_cast<int>(FreeImage_GetHeight(image)) == height)
        return image;
    FIBITMAP* scaled = (width > 0 && height > 0) ? FreeImage_Rescale(image, width, height, FILTER_BILINEAR) : nullptr;
    if (!scaled)
        return image; // the size check reports the mismatch
    FreeImage_Unload(image);
    return scaled;
}

// The colour rule of the load modes for a pixel (r, g, b) into format 3.
inline void modePixel(uint8_t* d, int r, int g, int b, bool clear, int mode)
{
    if (clear) {
        d[0] = static_cast<uint8_t>(r), d[1] = static_cast<uint8_t>(g), d[2] = static_cast<uint8_t>(b), d[3] = 255;
        return;
    }
    switch (mode) {
    case 0:
        d[0] = static_cast<uint8_t>(r), d[1] = static_cast<uint8_t>(g), d[2] = static_cast<uint8_t>(b);
        break;
    case 1:
        d[0] = static_cast<uint8_t>(r), d[1] = static_cast<uint8_t>(g), d[2] = static_cast<uint8_t>(b);
        d[3] = (r == 0 && g == 0 && b == 0) ? 0 : 255;
        break;
    case 2: {
        const int a = std::max(r, std::max(g, b));
        if (a == 0) {
            d[0] = d[1] = d[2] = d[3] = 0;
        } else {
            // channel / (a / 255), truncated, computed exactly in integers.
            d[0] = static_cast<uint8_t>(std::min(255, r * 255 / a));
            d[1] = static_cast<uint8_t>(std::min(255, g * 255 / a));
            d[2] = static_cast<uint8_t>(std::min(255, b * 255 / a));
            d[3] = static_cast<uint8_t>(a);
        }
        break;
    }
    case 3:
        d[0] = static_cast<uint8_t>(r), d[1] = static_cast<uint8_t>(g), d[2] = static_cast<uint8_t>(b), d[3] = 255;
        break;
    default:
        break;
    }
}

} // namespace

void CQelBitmap::convertColourImage(void* decoded, const CQelString& name, bool setSizeFlag, bool clearOtherChannel,
                                    int loadMode)
{
    FIBITMAP* image = static_cast<FIBITMAP*>(decoded);
    if (!setSizeFlag)
        image = fitToBitmap(image, m_width, m_height);

    const bool grey16 = FreeImage_GetImageType(image) == FIT_UINT16 && FreeImage_GetBPP(image) == 16 &&
                        FreeImage_GetColorType(image) == FIC_MINISBLACK;
    if (!grey16) {
        if (FreeImage_GetColorType(image) == FIC_CMYK ||
            (FreeImage_GetBPP(image) != 24 && FreeImage_GetBPP(image) != 32) ||
            FreeImage_GetImageType(image) != FIT_BITMAP) {
            FIBITMAP* rgb = FreeImage_ConvertTo24Bits(image);
            FreeImage_Unload(image);
            image = rgb;
        }
    }
    if (!image) {
        report(translated(u"Format konnte nicht geladen werden: ") + name);
        m_loadFailed = true;
        CBitmapLock lk;
        lock(lk);
        fillBlack(lk);
        unlock(lk);
        return;
    }
    const int w = static_cast<int>(FreeImage_GetWidth(image));
    const int h = static_cast<int>(FreeImage_GetHeight(image));
    const int bpp = static_cast<int>(FreeImage_GetBPP(image));
    bool clear = clearOtherChannel;
    if (setSizeFlag) {
        if (bpp == 32) {
            setSize(w, h, 3);
        } else if (loadMode != 0) {
            setSize(w, h, 3);
            clear = false;
        } else {
            setSize(w, h, 1);
        }
        setCurrentLayer(0);
    }
    const bool hasAlpha = FreeImage_GetColorType(image) == FIC_RGBALPHA;

    CBitmapLock lk;
    lock(lk);
    if (w != m_width || h != m_height) {
        report(translated(u"Größe der Bitmap passt nicht: ") + name);
        m_loadFailed = true;
        fillBlack(lk);
    } else if (m_format != 1 && m_format != 3) {
        report(translated(u"Format konnte nicht geladen werden: ") + name);
        m_loadFailed = true;
        fillBlack(lk);
    } else if (lk.data && lk.width >= w && lk.height >= h) {
        const int dstBytes = m_format == 1 ? 3 : 4;
        for (int y = 0; y < h; ++y) {
            const uint8_t* s = FreeImage_GetScanLine(image, y);
            uint8_t* d = lk.data + static_cast<ptrdiff_t>(y) * lk.rowSize;
            for (int x = 0; x < w; ++x, d += dstBytes) {
                int r, g, b, a = 255;
                if (grey16) {
                    const uint16_t v = reinterpret_cast<const uint16_t*>(s)[x];
                    r = g = b = v >> 8;
                } else {
                    const uint8_t* p = s + x * (bpp / 8);
                    r = p[FI_RGBA_RED];
                    g = p[FI_RGBA_GREEN];
                    b = p[FI_RGBA_BLUE];
                    if (bpp == 32)
                        a = hasAlpha ? p[FI_RGBA_ALPHA] : 255;
                }
                if (m_format == 1) {
                    d[0] = static_cast<uint8_t>(r), d[1] = static_cast<uint8_t>(g), d[2] = static_cast<uint8_t>(b);
                } else if (bpp == 32) {
                    d[0] = static_cast<uint8_t>(r), d[1] = static_cast<uint8_t>(g), d[2] = static_cast<uint8_t>(b);
                    d[3] = static_cast<uint8_t>(a);
                } else {
                    modePixel(d, r, g, b, clear, loadMode);
                }
            }
        }
    } else {
        // No pixels to take the picture (a size the bitmap refused).
        m_loadFailed = true;
    }
    unlock(lk);
    FreeImage_Unload(image);
}

void CQelBitmap::convertAlphaImage(void* decoded, const CQelString& name, bool setSizeFlag, bool clearOtherChannel)
{
    FIBITMAP* image = static_cast<FIBITMAP*>(decoded);
    if (!setSizeFlag)
        image = fitToBitmap(image, m_width, m_height);
    if (FreeImage_GetBPP(image) != 24 || FreeImage_GetImageType(image) != FIT_BITMAP) {
        FIBITMAP* rgb = FreeImage_ConvertTo24Bits(image);
        FreeImage_Unload(image);
        image = rgb;
    }
    if (!image) {
        report(translated(u"Format konnte nicht geladen werden: ") + name);
        m_loadFailed = true;
        CBitmapLock lk;
        lock(lk);
        fillBlack(lk);
        unlock(lk);
        return;
    }
    const int w = static_cast<int>(FreeImage_GetWidth(image));
    const int h = static_cast<int>(FreeImage_GetHeight(image));
    if (setSizeFlag) {
        setSize(w, h, 3);
        setCurrentLayer(0);
    }
    CBitmapLock lk;
    lock(lk);
    if (w != m_width || h != m_height) {
        report(translated(u"Größe der Bitmap passt nicht: ") + name);
        m_loadFailed = true;
        fillBlack(lk);
    } else if (m_format != 1 && m_format != 3) {
        report(translated(u"Format konnte nicht geladen werden: ") + name);
        m_loadFailed = true;
        fillBlack(lk);
    } else if (m_format == 3 && lk.data && lk.width >= w && lk.height >= h) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* s = FreeImage_GetScanLine(image, y);
            uint8_t* d = lk.data + static_cast<ptrdiff_t>(y) * lk.rowSize;
            for (int x = 0; x < w; ++x, s += 3, d += 4) {
                if (clearOtherChannel) {
                    d[0] = d[1] = d[2] = 255;
                    d[3] = s[FI_RGBA_RED];
                } else {
                    d[3] = s[FI_RGBA_BLUE];
                }
            }
        }
    }
    unlock(lk);
    FreeImage_Unload(image);
}

// ---------------------------------------------------------------------------
// Deferred loads

namespace {

// Decodes only what the size needs (no pixels where the codec allows it).
// Reports like the immediate loads; false on failure.
bool probeImage(CStream& stream, const CQelString& name, int& width, int& height, int& bpp)
{
    SImageExtent extent;
    const FREE_IMAGE_FORMAT fif = checkImage(stream, name, extent, bpp);
    if (fif == FIF_UNKNOWN)
        return false;
    if (bpp > 0) {
        width = static_cast<int>(extent.width);
        height = static_cast<int>(extent.height);
        return true;
    }
    // No header-only load for this format: the whole image (within the
    // limits) tells its depth.
    FreeImageIO io = makeIO();
    FIBITMAP* image = FreeImage_LoadFromHandle(fif, &io, static_cast<fi_handle>(&stream), 0);
    if (!image) {
        report(undecodableText(name));
        return false;
    }
    width = static_cast<int>(FreeImage_GetWidth(image));
    height = static_cast<int>(FreeImage_GetHeight(image));
    bpp = static_cast<int>(FreeImage_GetBPP(image));
    FreeImage_Unload(image);
    return true;
}

} // namespace

void CQelBitmap::loadFromFileDeferred(const CQelString& name, bool setSizeFlag, bool clearOtherChannel, int loadMode)
{
    if (m_loadImmediately) {
        loadFromFile(name, setSizeFlag, clearOtherChannel, loadMode);
        return;
    }
    m_loadCommand = SBitmapLoadCommand{1, name, setSizeFlag, clearOtherChannel, loadMode};
    answerDeferredLoad(false);
}

void CQelBitmap::loadAlphaFromFileDeferred(const CQelString& name, bool setSizeFlag, bool clearOtherChannel)
{
    if (m_loadImmediately) {
        loadAlphaFromFile(name, setSizeFlag, clearOtherChannel);
        return;
    }
    m_loadCommand = SBitmapLoadCommand{2, name, setSizeFlag, clearOtherChannel, 0};
    answerDeferredLoad(true);
}

// The shared part of both deferred loads of the recorded command: the size
// comes from the peak store when it knows the file, else from the file's
// header; the pixels are loaded later.
void CQelBitmap::answerDeferredLoad(bool alpha)
{
    const CQelString name = m_loadCommand.fileName;
    m_deferred = true;
    const int64_t fileSize = imageFileSize(name);
    int w, h, mode;
    if (CQelBitmapPeakStoreContainer::getInstance()->findSize(m_loadCommand, fileSize, w, h, mode)) {
        ScopedTiming timing;
        setSize2D(w, h, mode);
        return;
    }
    qel_refptr<CStream> stream = openImageFile(name);
    if (!stream) {
        report(cannotOpenText(name));
        return;
    }
    ScopedTiming timing;
    int bpp = 0;
    if (!probeImage(*stream, name, w, h, bpp)) {
        setUndecodable();
        return;
    }
    if (m_loadCommand.setSize)
        setSizeAndRecord(w, h, (alpha || bpp > 24 || m_loadCommand.loadMode != 0) ? 3 : 1, fileSize);
}

// ---------------------------------------------------------------------------
// Saving

bool CQelBitmap::encodeImage(CStream& out, int type, bool streamForm, bool alphaAsGrey, int quality)
{
    const FREE_IMAGE_FORMAT fif = saveFormatOf(type);
    if (fif == FIF_UNKNOWN)
        return false;
    const int workFormat = streamForm ? 3 : ((type == SaveJPEG || type == SavePCX) ? 1 : 3);
    CQelBitmap* copy = createNewFormat(m_width, m_height, workFormat);
    if (!copy)
        return false;
    const int w = copy->getWidth(), h = copy->getHeight();
    const int outBytes = (streamForm || workFormat == 1) ? 3 : 4;
    FIBITMAP* image = nullptr;
    {
        CBitmapLock lk;
        copy->lock(lk);
        if (lk.data && w > 0 && h > 0 && lk.width >= w && lk.height >= h) {
            const int inBytes = workFormat == 1 ? 3 : 4;
            std::vector<uint8_t> buffer(static_cast<size_t>(w) * h * outBytes);
            for (int y = 0; y < h; ++y) {
                const uint8_t* s = lk.data + static_cast<ptrdiff_t>(y) * lk.rowSize;
                uint8_t* d = buffer.data() + static_cast<size_t>(y) * w * outBytes;
                for (int x = 0; x < w; ++x, s += inBytes, d += outBytes) {
                    if (streamForm && alphaAsGrey) {
                        d[0] = d[1] = d[2] = s[3];
                    } else {
                        d[0] = s[2];
                        d[1] = s[1];
                        d[2] = s[0];
                        if (outBytes == 4)
                            d[3] = s[3];
                    }
                }
            }
            image = FreeImage_ConvertFromRawBits(buffer.data(), w, h, w * outBytes, outBytes * 8, 0xFF, 0xFF00,
                                                 0xFF0000, TRUE);
        }
        copy->unlock(lk);
    }
    copy->decRef();
    if (!image)
        return false;
    if (type == SaveGIF || type == SavePCX) {
        image = quantize(image);
        if (!image)
            return false;
    }
    int flags = 0;
    if (type == SaveJPEG)
        flags = streamForm ? quality : 90;
    FreeImageIO io = makeWriteIO();
    const BOOL ok = FreeImage_SaveToHandle(fif, image, &io, static_cast<fi_handle>(&out), flags);
    FreeImage_Unload(image);
    return ok != FALSE;
}

bool CQelBitmap::saveToStream(CStream& stream, int type, bool alphaAsGrey, int quality)
{
    if (!encodeImage(stream, type, true, alphaAsGrey, quality)) {
        report(translated(u"Das Bild konnte nicht als ") + getBitmapFileExtension(type) + translated(u" gespeichert werden."));
        return false;
    }
    return true;
}

bool CQelBitmap::saveToFile(const CQelString& name, int type)
{
    qel_refptr<CMemoryStream> bytes = new CMemoryStream();
    if (!encodeImage(*bytes, type, false, false, 90) || bytes->saveToFile(withoutMark(name)) != CMemoryStream::ResultOk) {
        report(translated(u"Die Datei '") + name + translated(u"' konnte nicht gespeichert werden."));
        return false;
    }
    return true;
}

bool CQelBitmap::saveToFileWithBackups(const CQelString& name, int type)
{
    qel_refptr<CMemoryStream> bytes = new CMemoryStream();
    // The backups move only after the new image was encoded and written.
    if (!encodeImage(*bytes, type, false, false, 90) ||
        bytes->saveToFileWithBackup(withoutMark(name)) != CMemoryStream::ResultOk) {
        report(translated(u"Die Datei '") + name + translated(u"' konnte nicht gespeichert werden."));
        return false;
    }
    return true;
}
