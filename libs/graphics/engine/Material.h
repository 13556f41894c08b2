// CMaterial: the engine material. A named, identified set of colours, a
// shininess, blending and alpha-test settings, an ordered list of named
// textures and optional image layers and stages. Read from the binary
// material record (versions 1 to 18), material cache files (".qelmat") and
// the document form; written as a record of version 16 and above.
#pragma once

#include <cstdint>

#include "animation/Animation.h"
#include "animation/CompositeValues.h"
#include "containers/CacheList.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

class C3DEngine;
class CSimpleTexture;
class COneTexture;
class COneStage;
class CQelPHMaterial;

class CMaterial : public ReferenceQelOB {
public:
    static constexpr int kNewestVersion = 18;
    // The oldest version whose layout the writer produces.
    static constexpr int kOldestWritableVersion = 16;
    static constexpr int kParameterBlockSize = 44;

    // Result codes of read, write and loadFromFile.
    static constexpr int kOk = 0;
    static constexpr int kErrorDamaged = -1;   // short, inconsistent or over a cap
    static constexpr int kErrorVersion = -2;   // a version outside what is handled
    static constexpr int kErrorMissing = -3;   // loadFromFile: no such file

    enum Flags : int32_t {
        FlagAlphaNotTransparent = 0x2,
        FlagEmbeddedPixels = 0x4,
        FlagBlendCodes = 0x20,
        FlagParameterBlock = 0x40,
        FlagAlphaTest = 0x80,
        FlagLayers = 0x400,
        FlagPackedPixels = 0x2000,
    };

    explicit CMaterial(C3DEngine* engine);
    // Empties the textures, leaves the engine's maps, releases render objects.
    ~CMaterial() override;
    CMaterial(const CMaterial&) = delete;
    CMaterial& operator=(const CMaterial&) = delete;

    SCode GetTypeCode() override;
    CQelString getClassName() override { return CQelString(u"CMaterial"); }

    // Binary record; flags argument ignored. 0, or a negative result code;
    // after an error the material keeps what was read and stays consistent.
    int read(CStream* stream, int flags, int version) override;
    // Versions 16..18 only; any other version writes nothing and answers
    // kErrorVersion. Sets the record tag to 32.
    int write(CStream* stream, int flags, int version) override;
    // The document form: "name", "code", "color", "diffuse" (colour 2),
    // "color3" to "color5", "shininess" and a "simpletexture" child for
    // each texture. A document without "colorN" (an older one) gives that
    // colour its "diffuse", or without that too its default.
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    virtual int getStageCount();
    virtual void reservedHookA(int a, int b) {}
    virtual void markDirtyFirst() { changedFirst = true; }
    virtual void markDirtySecond() { changedSecond = true; }
    virtual void markDirty()
    {
        markDirtyFirst();
        markDirtySecond();
    }

    CQelString getName() const { return m_name; }
    void setName(const CQelString& name);
    const SCode& getId() const { return m_id; }
    void setId(const SCode& id);
    bool unregisterId();
    CSimpleTexture* findTexture(const CQelString& name);
    CSimpleTexture* getOrCreateTexture(const CQelString& name);
    int getTextureCount() const { return textures.getCount(); }
    CSimpleTexture* getTexture(int index) const;
    void updateTransparency();
    void resetAxis();
    void think(double time) {}
    void afterRename() {}
    // Reads an int32 version and the record from the mounted file system.
    int loadFromFile(const CQelString& path);
    // An empty bitmap of the texture's size through the engine's canvas.
    void createTextureBitmap(CSimpleTexture* texture);

    // The physics surface of this material (may be null, not stored in the
    // record): the collision triangles of geometry drawn with the material
    // carry it, so contacts with them report it. The material holds a
    // reference.
    CQelPHMaterial* getPhysicsMaterial() const { return m_physicsMaterial.get(); }
    void setPhysicsMaterial(CQelPHMaterial* material);

    C3DEngine* getEngine() const { return m_engine; }
    // The engine is going away: forget it.
    void detachEngine() { m_engine = nullptr; }

    // The id every new material carries: 8BEF00B1-836E-4B89-B2D9-882FE4E910E1.
    static SCode defaultId();

    // Parameter block as stored (little-endian), with typed access.
    float paramFloat(int index) const;
    int32_t paramInt(int index) const;
    void setParamFloat(int index, float value);
    void setParamInt(int index, int32_t value);

    // --- members (in record order where stored)
    bool changedFirst = true;
    bool changedSecond = true;
    bool opaqueOverride = false;
    bool transparent = false;
    bool sky = false;
    bool plainNameA = true;
    bool reserved = false;
    bool plainNameB = true;
    CCacheList textures;           // of CSimpleTexture, owning
    int32_t flags = 1;
    CVector4Class colour;
    CQelString secondText;
    int32_t blendSource = 1;
    int32_t blendDestination = 0;
    uint8_t parameterBlock[kParameterBlockSize] = {};
    float axis[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    int32_t alphaTestMode = 0;
    float alphaTestReference = 0.0f;
    int32_t recordTag = 808;
    CVector4Class colour2, colour3, colour4, colour5;
    CAnimationValueClass_float shininess;
    uint8_t storedWord[4] = {0, 0, 0, 0};
    qel_refptr<ReferenceQelOB> renderReference[2];
    qel_refptr<ReferenceQelOB> renderSlots[4];
    CCacheList layers;             // of COneTexture, owning
    CCacheList stages;             // of COneStage, owning

    COneTexture* getLayer(int index) const;
    COneStage* getStage(int index) const;

private:
    int readBody(CStream* stream, int version);
    void setNameFromRecord(const CQelString& name);

    CQelString m_name;
    SCode m_id;
    C3DEngine* m_engine = nullptr;
    qel_refptr<CQelPHMaterial> m_physicsMaterial;
};
