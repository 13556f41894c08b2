// Named drawing properties: the process-wide name/id table, the collected
// values for one calculation moment and the default answers.
#pragma once

#include <map>
#include <string>

#include "animation/AnimationContext.h"
#include "io/InvalidObject.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CQelBitmap;

class CPropertyNameStorage : public ReferenceQelOB {
public:
    static constexpr int32_t BuiltinCount = 43;

    int32_t firstFreeId = 500;
    int32_t nextId = 500;
    std::map<CQelString, int32_t> idsByName;
    std::map<int32_t, CQelString> namesById;

    // Created at first use with the built-in names; lives until the process ends.
    static CPropertyNameStorage& getInstance();

    // Stores both directions (present entries stay) and logs the registration line.
    void registerProp(const CQelString& name, int32_t id);
    // The name's id; an unknown name gets the next free id.
    int32_t getId(const CQelString& name);
    // The name of an id, empty when unknown.
    CQelString getName(int32_t id) const;

private:
    CPropertyNameStorage();
};

// A reference-counted source of bitmaps.
class CBitmapSource : public ReferenceQelOB {
public:
    virtual CQelBitmap* getBitmap(int argument) = 0;
};

class CCollectedProperty : public ReferenceQelOB {
public:
    virtual bool isBitmap() const { return false; }
    // One line of the dump: the value's text.
    virtual std::string valueText() const = 0;
    CCollectedProperty* clone() const override = 0;
};

template <class T>
class CCollectedGeneralProperty : public CCollectedProperty {
public:
    T value{};
    CCollectedGeneralProperty() = default;
    explicit CCollectedGeneralProperty(const T& v) : value(v) {}
    CCollectedProperty* clone() const override { return new CCollectedGeneralProperty<T>(value); }
    std::string valueText() const override;
};

template <> std::string CCollectedGeneralProperty<bool>::valueText() const;
template <> std::string CCollectedGeneralProperty<int32_t>::valueText() const;
template <> std::string CCollectedGeneralProperty<float>::valueText() const;
template <> std::string CCollectedGeneralProperty<CQelString>::valueText() const;
template <> std::string CCollectedGeneralProperty<CVector2>::valueText() const;
template <> std::string CCollectedGeneralProperty<CVector3>::valueText() const;
template <> std::string CCollectedGeneralProperty<CVector4>::valueText() const;

class CCollectedBitmapProperty : public CCollectedProperty {
public:
    qel_refptr<CBitmapSource> source;
    CCollectedBitmapProperty() = default;
    explicit CCollectedBitmapProperty(CBitmapSource* s) : source(s) {}
    bool isBitmap() const override { return true; }
    CCollectedProperty* clone() const override { return new CCollectedBitmapProperty(source.get()); }
    std::string valueText() const override { return "(Bitmap)"; }
    CQelBitmap* getBitmap(int argument) const { return source ? source->getBitmap(argument) : nullptr; }
};

// Answers for ids without a collected value.
class CDefaultValueAccess : public ReferenceQelOB {
public:
    virtual CVector4 getColor(int32_t /*id*/) { return CVector4(0, 0, 0, 1); }
    virtual CVector2 getVector2(int32_t /*id*/) { return CVector2(0, 0); }
    virtual int32_t getInt(int32_t /*id*/) { return 0; }
    virtual float getFloat(int32_t /*id*/) { return 0.0f; }
    virtual CQelString getString(int32_t /*id*/) { return CQelString(); }
    virtual int32_t getFlag(int32_t /*id*/) { return 0; }
    virtual int32_t getIndex(int32_t /*id*/) { return -1; }
    virtual bool isBuiltinId(int32_t id) { return id >= 0 && id < CPropertyNameStorage::BuiltinCount; }
    // The collector's int query: 0 for the int-valued built-in properties,
    // the access's int query for every other id.
    int32_t getCollectorInt(int32_t id);
};

class CPropertyCollector : public ReferenceQelOB {
public:
    // Takes a snapshot of the animation context in slot 0 of calc; without
    // one the collected values are never valid. A given invalidation node
    // is held and owned by this collector; without one the collector makes
    // its own ("CPropertyCollector: Main").
    CPropertyCollector(CDefaultValueAccess* access, CalcContext* calc, CInvalidObject* invalidation = nullptr);

    bool isValidFor(CalcContext* calc) const;
    // The node through which this collector's values are dropped when
    // something they were built from becomes invalid.
    CInvalidObject* getInvalidation() const { return invalidation.get(); }
    // Makes the collector depend on the node; the node's position among the
    // sources of the collector's own node.
    int addInvalidationSource(CInvalidObject* source) { return invalidation->addSource(source); }
    bool isAlwaysInvalid() const { return alwaysInvalid; }
    const CAnimationContext& getContext() const { return context; }

    float getMinimumExpand() const { return minimumExpand; }
    void setMinimumExpand(float v) { minimumExpand = v; }
    void setExtraFlag() { extraFlag = true; }
    bool getExtraFlag() const { return extraFlag; }
    CDefaultValueAccess* getValueAccess() const { return valueAccess.get(); }

    void setProperty(int32_t id, CCollectedProperty* p);
    template <class T>
    void setValue(int32_t id, const T& v)
    {
        setProperty(id, new CCollectedGeneralProperty<T>(v));
    }
    CCollectedProperty* getProperty(int32_t id) const;
    int getPropertyCount() const { return static_cast<int>(properties.size()); }

    int32_t getPaintMode() const;
    bool paintModeIsNot3Or4() const;
    bool paintModeIsNot2Or4() const;
    CVector4 getPenColor() const { return get<CVector4>(8, CVector4(0, 0, 0, 1)); }
    CVector4 getBrushColor() const { return get<CVector4>(9, CVector4(1, 1, 1, 1)); }
    int32_t getCombineMode() const { return accessInt(10); }
    float getPenMiterLimit() const { return get<float>(11, 120.0f); }
    int32_t getPenCap() const { return accessInt(12); }
    int32_t getPenJoint() const { return accessInt(13); }
    int32_t getPenType() const { return accessInt(14); }
    int32_t getPenMode() const { return accessInt(15); }
    int32_t getPenColorMode() const { return accessInt(16); }
    bool hasPenType() const { return getPenType() != 0; }
    CQelString getPenDash() const { return get<CQelString>(17, CQelString()); }
    CVector2 getRoundLength() const { return get<CVector2>(18, CVector2(0, 0)); }
    float getPenWidth() const { return get<float>(19, 8.0f); }
    float getDotDistance() const { return get<float>(20, 0.25f); }
    float getRotation() const { return get<float>(21, 0.0f); }
    float getRotationVariance() const { return get<float>(22, 0.0f); }
    float getWidthVariance() const { return get<float>(23, 0.0f); }
    float getNoiseResolution() const { return get<float>(24, 1.0f); }
    float getPickUp() const { return get<float>(25, 0.1f); }
    CVector2 getMoveImage() const { return get<CVector2>(26, CVector2(0, 0)); }
    CVector2 getDisturbSize() const { return get<CVector2>(27, CVector2(4, 4)); }
    int32_t getDisturbCount() const { return accessInt(28); }
    CQelString getText() const { return get<CQelString>(29, CQelString()); }
    CQelString getFontFace() const { return get<CQelString>(30, CQelString()); }
    float getFontSize() const { return get<float>(31, 12.0f); }
    int32_t getBold() const { return get<int32_t>(32, 0); }
    int32_t getItalic() const { return get<int32_t>(33, 0); }
    int32_t getDecoration() const { return accessInt(34); }
    int32_t getAlign() const { return accessInt(35); }
    CVector4 getFontColor() const { return get<CVector4>(36, CVector4(0, 0, 0, 1)); }
    float getExpand() const;
    CVector2 getBorder() const { return get<CVector2>(41, CVector2(8, 8)); }
    float getDisturbPow() const { return get<float>(40, 0.5f); }
    int32_t getAntiAliasMode() const { return accessInt(42); }

    CQelBitmap* getPenForegroundBitmap(int a) const { return bitmap(7, a); }
    CQelBitmap* getFillBitmap(int a) const { return bitmap(38, a); }
    CQelBitmap* getBrushMaskBitmap(int a) const { return bitmap(1, a); }
    CQelBitmap* getBrushBackgroundBitmap(int a) const { return bitmap(2, a); }
    CQelBitmap* getBrushForegroundBitmap(int a) const { return bitmap(3, a); }
    CQelBitmap* getPenFillBitmap(int a) const { return bitmap(4, a); }
    CQelBitmap* getPenBitmap(int a) const { return bitmap(39, a); }
    CQelBitmap* getPenBackgroundBitmap(int a) const { return bitmap(6, a); }
    CQelBitmap* getPenMaskBitmap(int a) const { return bitmap(5, a); }

    CPropertyCollector* copyBuiltinProperties() const;
    void mergeMissing(const CPropertyCollector& other);
    // One log line per collected property: name, ": ", value.
    void dump() const;

    // A collected value of another type under the id answers the default.
    template <class T>
    T get(int32_t id, const T& fallback) const
    {
        auto* p = dynamic_cast<CCollectedGeneralProperty<T>*>(getProperty(id));
        return p ? p->value : fallback;
    }

private:
    int32_t accessInt(int32_t id) const;
    CQelBitmap* bitmap(int32_t id, int argument) const;

    float minimumExpand = 1.0f;
    // Declared before the members below so that it is released last.
    qel_refptr<CInvalidObject> invalidation;
    std::map<int32_t, qel_refptr<CCollectedProperty>> properties;
    qel_refptr<CDefaultValueAccess> valueAccess;
    bool extraFlag = false;
    CAnimationContext context;
    bool alwaysInvalid = true;
};
