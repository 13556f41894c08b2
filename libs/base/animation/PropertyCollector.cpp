/*
 * Maps property names to ids, and holds the property values collected for one animation moment.
 * Ids come from a single table that starts with the built-in names and grows when getId meets an
 * unknown one. A collector copies the animation context when it is built; isValidFor later
 * compares that copy with the current context to tell whether the values can be reused. Typed
 * getters look in the collected map first and fall back to a fixed default or to the value access,
 * so a missing property still gets an answer.
 */
#include "animation/PropertyCollector.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "core/Log.h"
#include "text/TextConvert.h"
#include "text/TextJoin.h"

// ---------------------------------------------------------------------------
// CAnimationContext

int CAnimationContext::scaleSize(int n) const
{
    // A scale within 0.001 of 1 returns n untouched. Otherwise halves round away from zero: scale
    // 1.5 turns 3 into 5 and -3 into -5.
    if (std::fabs(static_cast<double>(scale) - 1.0) <= 0.001)
        return n;
    double v = std::round(static_cast<double>(scale) * n);
    // A NaN scale fails the comparison above and ends here. This and the limits below must precede
    // the cast, since converting an out-of-range double to int is undefined.
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

CAnimationContext* CAnimationContext::fromCalcContext(CalcContext* calc)
{
    return calc ? dynamic_cast<CAnimationContext*>(calc->getContext(0)) : nullptr;
}

// ---------------------------------------------------------------------------
// CPropertyNameStorage

namespace {

const char16_t* const kBuiltinNames[] = {
    u"std_Base.Fill", u"std_BrushAdv.Mask", u"std_BrushAdv.Background", u"std_BrushAdv.Foreground",
    u"std_PenAdv.Fill", u"std_PenAdv.Mask", u"std_PenAdv.Background", u"std_PenAdv.Foreground",
    u"std_Base.PenColor", u"std_Base.BrushColor", u"std_Base.Combine_Mode", u"std_Base.AntiAlias_Mode",
    u"std_Base.PaintMode", u"std_PenAdv.PenMiterLimit", u"std_PenAdv.PenCap", u"std_PenAdv.PenJoint",
    u"std_Base.PenType", u"std_PenAdv.PenMode", u"std_PenAdv.PenColorMode", u"std_PenAdv.PenDash",
    u"std_Rectangle.RoundLength", u"std_Bitmap.Border", u"std_Base.PenWidth", u"std_PenAdv.DotDistance",
    u"std_PenAdv.Rotation", u"std_PenAdv.RotationVariance", u"std_PenAdv.WidthVariance",
    u"std_PenAdv.NoiseResolution", u"std_PenAdv.PickUp", u"std_PenAdv.MoveImage", u"std_PenAdv.DisturbSize",
    u"std_PenAdv.DisturbCount", u"std_Text.Text", u"std_Font.Face", u"std_Font.Size", u"std_Font.Bold",
    u"std_Font.Italic", u"std_Font.Decoration", u"std_Font.Align", u"std_Base.FontColor", u"std_Base.Expand",
    u"std_Base.PenBitmap", u"std_PenAdv.DisturbPow",
};
// Parallel to kBuiltinNames: the entry at the same index is the name's id, so std_Base.Fill is 38
// and std_Base.PaintMode is 0. The asserts below compare lengths only; a swapped pair would go
// unnoticed.
const int32_t kBuiltinIds[] = {38, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 42, 0,  11, 12, 13, 14, 15, 16, 17, 18, 41,
                               19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 39, 40};
static_assert(sizeof(kBuiltinNames) / sizeof(kBuiltinNames[0]) == CPropertyNameStorage::BuiltinCount);
static_assert(sizeof(kBuiltinIds) / sizeof(kBuiltinIds[0]) == CPropertyNameStorage::BuiltinCount);

} // namespace

CPropertyNameStorage::CPropertyNameStorage()
{
    for (int i = 0; i < BuiltinCount; ++i)
        registerProp(CQelString(kBuiltinNames[i]), kBuiltinIds[i]);
}

CPropertyNameStorage& CPropertyNameStorage::getInstance()
{
    // Held by pointer and never deleted, so the table can still be used while other static objects
    // are destroyed.
    static CPropertyNameStorage* storage = [] {
        auto* s = new CPropertyNameStorage();
        s->incRef(); // kept for the life of the process
        return s;
    }();
    return *storage;
}

void CPropertyNameStorage::registerProp(const CQelString& name, int32_t id)
{
    // emplace keeps an existing entry, and each map decides for itself: a known name registered
    // under a new id keeps its old id in getId, while getName knows the new id too.
    idsByName.emplace(name, id);
    namesById.emplace(id, name);
    qelLogLine("CPropertyNameStorage::registerProp(" + toUtf8(name) + ", " + std::to_string(id) + ")");
}

int32_t CPropertyNameStorage::getId(const CQelString& name)
{
    auto it = idsByName.find(name);
    if (it != idsByName.end())
        return it->second;
    // The first unknown name gets 500, the next 501; asking again finds the stored entry above.
    const int32_t id = nextId++;
    registerProp(name, id);
    return id;
}

CQelString CPropertyNameStorage::getName(int32_t id) const
{
    auto it = namesById.find(id);
    return it != namesById.end() ? it->second : CQelString();
}

// ---------------------------------------------------------------------------
// Collected values

namespace {

template <class V>
std::string streamed(const V& v)
{
    // Default stream precision applies, six significant digits: a float of 1234567 is logged as
    // 1.23457e+06.
    std::ostringstream os;
    os << v;
    return os.str();
}

} // namespace

// The template has no general body for valueText, so a further value type needs a definition here
// and its declaration in the header.
template <>
std::string CCollectedGeneralProperty<bool>::valueText() const
{
    return value ? "true" : "false";
}
template <>
std::string CCollectedGeneralProperty<int32_t>::valueText() const
{
    return std::to_string(value);
}
template <>
std::string CCollectedGeneralProperty<float>::valueText() const
{
    return streamed(static_cast<double>(value));
}
template <>
std::string CCollectedGeneralProperty<CQelString>::valueText() const
{
    return toUtf8(value);
}
template <>
std::string CCollectedGeneralProperty<CVector2>::valueText() const
{
    return streamed(value);
}
template <>
std::string CCollectedGeneralProperty<CVector3>::valueText() const
{
    return streamed(value);
}
template <>
std::string CCollectedGeneralProperty<CVector4>::valueText() const
{
    return streamed(value);
}

int32_t CDefaultValueAccess::getCollectorInt(int32_t id)
{
    // The listed ids never reach getInt, so a subclass that overrides getInt does not change their
    // default of 0.
    switch (id) {
    case 0: case 10: case 12: case 13: case 14: case 15: case 16: case 28: case 34: case 35: case 37: case 42:
        return 0;
    default:
        return getInt(id);
    }
}

// ---------------------------------------------------------------------------
// CPropertyCollector

CPropertyCollector::CPropertyCollector(CDefaultValueAccess* access, CalcContext* calc, CInvalidObject* node)
    : valueAccess(access)
{
    if (node) {
        invalidation = node;
        invalidation->setOwner(this);
    } else {
        invalidation = new CInvalidObject(CQelString(u"Main"), this);
    }
    if (!valueAccess)
        valueAccess = new CDefaultValueAccess();
    if (CAnimationContext* s = CAnimationContext::fromCalcContext(calc)) {
        // Object 1 rules out reuse outright, object 0 only while flagC is unset. Both are judged
        // once, here; isValidFor does not look at them again.
        alwaysInvalid = s->getObject(1) != nullptr || (s->getObject(0) != nullptr && !s->flagC);
        context.copyFrom(*s);
    } else {
        alwaysInvalid = true;
    }
}

bool CPropertyCollector::isValidFor(CalcContext* calc) const
{
    if (alwaysInvalid)
        return false;
    // A calculation without an animation context has nothing to compare, so the values count as
    // valid.
    CAnimationContext* s = CAnimationContext::fromCalcContext(calc);
    if (!s)
        return true;
    // Time and scale are compared exactly; even a tiny step in time makes the values stale.
    return s->code == context.code && s->time == context.time && s->flagA == context.flagA &&
           s->boxA == context.boxA && s->boxB == context.boxB && s->scale == context.scale &&
           s->flagB == context.flagB;
}

void CPropertyCollector::setProperty(int32_t id, CCollectedProperty* p)
{
    // A null property removes the entry, so the map holds no null pointers and the loops below can
    // use p unchecked.
    if (p)
        properties[id] = p;
    else
        properties.erase(id);
}

CCollectedProperty* CPropertyCollector::getProperty(int32_t id) const
{
    auto it = properties.find(id);
    // The pointer is the map's own, with no reference added; replacing or erasing the entry can
    // end its life.
    return it != properties.end() ? it->second.get() : nullptr;
}

int32_t CPropertyCollector::accessInt(int32_t id) const
{
    if (auto* p = dynamic_cast<CCollectedGeneralProperty<int32_t>*>(getProperty(id)))
        return p->value;
    return valueAccess->getCollectorInt(id);
}

int32_t CPropertyCollector::getPaintMode() const { return accessInt(0); }
bool CPropertyCollector::paintModeIsNot3Or4() const
{
    // Without a collected paint mode this is 0, so both tests answer true.
    int32_t m = getPaintMode();
    return m != 3 && m != 4;
}
bool CPropertyCollector::paintModeIsNot2Or4() const
{
    int32_t m = getPaintMode();
    return m != 2 && m != 4;
}

float CPropertyCollector::getExpand() const
{
    // The default is fetched even when a value is collected. With a minimum of 1, a missing value
    // whose default is 0 gives 1, and a collected 3 stays 3.
    float v = get<float>(37, valueAccess->getFloat(37));
    return v < minimumExpand ? minimumExpand : v;
}

CQelBitmap* CPropertyCollector::bitmap(int32_t id, int argument) const
{
    auto* p = dynamic_cast<CCollectedBitmapProperty*>(getProperty(id));
    return p ? p->getBitmap(argument) : nullptr;
}

CPropertyCollector* CPropertyCollector::copyBuiltinProperties() const
{
    // Built without a calculation context, so the copy is always invalid for reuse; minimumExpand
    // and extraFlag start at their defaults.
    auto* copy = new CPropertyCollector(new CDefaultValueAccess(), nullptr);
    const int32_t limit = CPropertyNameStorage::getInstance().firstFreeId;
    // The limit is the first free id, 500, not BuiltinCount. Cloning keeps later changes to a
    // value from showing in both collectors.
    for (const auto& [id, p] : properties)
        if (id < limit && !p->isBitmap())
            copy->properties[id] = p->clone();
    return copy;
}

void CPropertyCollector::mergeMissing(const CPropertyCollector& other)
{
    for (const auto& [id, p] : other.properties)
        if (properties.find(id) == properties.end())
            properties[id] = p->clone();
}

void CPropertyCollector::dump() const
{
    CPropertyNameStorage& names = CPropertyNameStorage::getInstance();
    // The map is ordered, so lines come out by ascending id; an id without a name, say 600, is
    // labelled #600.
    for (const auto& [id, p] : properties) {
        CQelString name = names.getName(id);
        std::string label = name.isEmpty() ? qel_text::concat("#", std::to_string(id)) : toUtf8(name);
        qelLogLine(label + ": " + p->valueText());
    }
}
