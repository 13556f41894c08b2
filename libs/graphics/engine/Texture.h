// The pictures of a material: CSimpleTexture (a named texture, loaded from an
// image file found through the world's search folders or embedded in the
// record), COneTexture (an extra image layer with raw pixel blocks, a text
// description, emitter points and lines; "FIREEFFECT" layers drive a fire)
// and COneStage (a stored texture stage of codes, texts and ten animated
// values). All three are read and written inside the material record.
#pragma once

#include <cstdint>
#include <vector>

#include "animation/Animation.h"
#include "animation/CompositeValues.h"
#include "containers/CacheList.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "engine/Fire.h" // CEPoint, CProcTexture
#include "text/QelString.h"

class CMaterial;
class CBitmapReference;
class CQelBitmap;

// Limits of what a record may ask for before anything is allocated.
namespace engine_limits {
constexpr int32_t kMaxTextureSide = 16384;
constexpr int32_t kMaxStringLength = 1 << 20; // characters
constexpr int32_t kMaxListCount = 1 << 16;    // textures, layers, stages, points, lines
// Packed pixel blocks are not decoded, so their stored length says nothing
// about their area; the area they may claim is capped on its own.
constexpr int64_t kMaxPackedTexels = int64_t(1) << 18; // 512 x 512
} // namespace engine_limits

class CSimpleTexture : public CQelOB {
public:
    explicit CSimpleTexture(CMaterial* owner);
    ~CSimpleTexture() override;
    CSimpleTexture(const CSimpleTexture&) = delete;
    CSimpleTexture& operator=(const CSimpleTexture&) = delete;

    SCode GetTypeCode() override;
    CQelString getClassName() override { return CQelString(u"CSimpleTexture"); }

    // The texture record (see CMaterial::write for the writer). 0, or -1 for
    // a damaged record; the texture then has a defined bitmap or none.
    int read(CStream* stream, int flags, int version) override;
    // Writes nothing: the material writes texture records itself.
    int write(CStream* stream, int flags, int version) override { return 0; }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    // The document form xread reads: wrap S and T, name, height, file name
    // and whether the picture has an alpha channel.
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    // Writes the texture record of version 16 and later; index is the texture's
    // position in its material. Pixels are always written raw.
    void writeRecord(CStream* stream, int index, int version);
    // Fields 2 to 16 of the record (the legacy layout's texture head).
    int readHead(CStream* stream);
    // Makes the embedded bitmap of the current size and reads its pixels.
    // Under the material's flag 0x2000 the packed block is consumed (in the
    // legacy layout nothing is stored) and the bitmap shows the checkerboard.
    int readEmbeddedPixels(CStream* stream, bool legacy);

    // Resolves the file name through the world and takes the bitmap.
    void lookupFile();
    int bitmapFormat() const { return format == 5 ? 3 : 1; }
    void releaseBitmap();
    CBitmapReference* getBitmap() const { return bitmap.get(); }
    void setBitmap(CBitmapReference* reference);
    CMaterial* getOwner() const { return m_owner; }
    // Sets the bitmap's wrap codes from wrap S and T (0 repeat, 3 clamp).
    void applyWrap();

    CQelString name;
    CQelString fileName;
    bool fromFile = false;
    float height = 8.0f;
    int32_t widthTexels = 64;
    int32_t heightTexels = 64;
    int32_t word1 = 1;
    bool flag1 = false;
    int32_t byteCode1 = 1;
    bool wrapS = true;
    bool wrapT = true;
    CVector4Class colour;
    CAnimationValueClass_float animated[4];
    int32_t word2 = 0;
    int32_t word3 = 2;
    int32_t byteCode2 = 0;
    int32_t format = 4;
    bool flag2 = false;
    qel_refptr<CBitmapReference> bitmap;

private:
    CMaterial* m_owner;
};

class CELine : public CQelOB {
public:
    SCode GetTypeCode() override;
    CQelString getClassName() override { return CQelString(u"CELine"); }
    int32_t words[4] = {0, 0, 0, 0};
    uint8_t bytes[4] = {0, 0, 0, 0};
};

// A raw pixel block of a layer: width x height texels; the buffer always
// holds width x height x 4 bytes (masks and height fields use the first
// width x height).
struct SLayerBlock {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> data;
    bool present() const { return !data.empty(); }
};

class COneTexture : public CQelOB {
public:
    explicit COneTexture(CMaterial* owner);
    ~COneTexture() override;
    COneTexture(const COneTexture&) = delete;
    COneTexture& operator=(const COneTexture&) = delete;

    SCode GetTypeCode() override;
    CQelString getClassName() override { return CQelString(u"COneTexture"); }

    // The layer record; flags is the marker written first. 0, or -1 for a
    // damaged record (the layer then holds what was read before the fault).
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;

    // False (block freed) for sides outside 1..16384. A new or freed image
    // also ends the layer's procedural texture, which drew into the old one.
    bool allocateImage(int width, int height);
    bool allocateMask(int width, int height);
    bool allocateHeightField(int width, int height);
    void freeImage();
    void freeMask();
    void freeHeightField();
    // One 32-bit texel (R, G, B, A bytes) per height-field texel.
    void buildNormalMap(uint32_t* out);

    uint8_t* getImagePixels() { return image.present() ? image.data.data() : nullptr; }
    CProcTexture* getProcTexture() const { return procTexture; }
    CMaterial* getOwner() const { return m_owner; }
    int getPointCount() const { return points.getCount(); }
    CEPoint* getPoint(int index) const;
    int getLineCount() const { return lines.getCount(); }
    CELine* getLine(int index) const;

    qel_refptr<ReferenceQelOB> references[2];
    CQelString name;
    CQelString description;
    int32_t firstWord = 0;
    int32_t secondWord = 0;
    SLayerBlock image;
    CProcTexture* procTexture = nullptr; // owned
    SLayerBlock mask;
    SLayerBlock heightField;
    float heightScale = 1.0f;
    CCacheList points; // of CEPoint, owning
    CCacheList lines;  // of CELine, owning

private:
    // A "FIREEFFECT" layer with an image makes its fire; others make none.
    void createProcTexture();
    void deleteProcTexture();
    CMaterial* m_owner;
};

class COneStage : public CQelOB {
public:
    static constexpr int kValueCount = 10;

    explicit COneStage(CMaterial* owner);
    ~COneStage() override = default;
    COneStage(const COneStage&) = delete;
    COneStage& operator=(const COneStage&) = delete;

    SCode GetTypeCode() override;
    CQelString getClassName() override { return CQelString(u"COneStage"); }

    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;
    void applyAnimationCommand(SAnimationMessage& message);

    CQelString text1, text2;
    int32_t code1 = 0, code2 = 1, code3 = 1, code4 = 0, code5 = 0;
    int32_t word = 0;
    // values[0] is animated value 1, values[1..9] are values 2 to 10.
    CAnimationValueClass_float values[kValueCount];

private:
    CMaterial* m_owner;
};
