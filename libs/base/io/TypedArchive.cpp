/*
 * Stores plain values as properties of an object node and reads them back under the same keys.
 * Simple types map to one property call; composite ones are split over suffixed keys or packed
 * into a vector property, and each reader must use the same suffixes and property kind as its
 * writer. Since every part is fetched with its own default, a partly stored composite comes back
 * as a mix of stored and default parts. The functions after these pairs search a node's direct
 * children by name, and a few small string helpers close the set.
 */
#include "io/TypedArchive.h"

// The node must not be null in this and the other archive pairs, which call it directly; only the
// child queries below accept a null node.
void xwriteInt(int value, CXNode* node, CWriteReadInterface*, const CQelString& key)
{
    node->setPropInt(key, value);
}

void xreadInt(int& member, CXNode* node, CWriteReadInterface*, const CQelString& key, int def)
{
    member = node->getPropInt(key, def);
}

void xwriteFloat(float value, CXNode* node, CWriteReadInterface*, const CQelString& key)
{
    node->setPropFloat(key, value);
}

void xreadFloat(float& member, CXNode* node, CWriteReadInterface*, const CQelString& key, float def)
{
    member = node->getPropFloat(key, def);
}

void xwriteDouble(double value, CXNode* node, CWriteReadInterface*, const CQelString& key)
{
    node->setPropDouble(key, value);
}

void xreadDouble(double& member, CXNode* node, CWriteReadInterface*, const CQelString& key, double def)
{
    member = node->getPropDouble(key, def);
}

void xwriteBool(bool value, CXNode* node, CWriteReadInterface*, const CQelString& key)
{
    node->setPropBool(key, value);
}

void xreadBool(bool& member, CXNode* node, CWriteReadInterface*, const CQelString& key, bool def)
{
    member = node->getPropBool(key, def);
}

void xwriteString(const CQelString& value, CXNode* node, CWriteReadInterface*, const CQelString& key)
{
    node->setPropString(key, value);
}

void xreadString(CQelString& member, CXNode* node, CWriteReadInterface*, const CQelString& key,
                 const CQelString& def)
{
    member = node->getPropString(key, def);
}

void xwriteCode(const SCode& value, CXNode* node, CWriteReadInterface*, const CQelString& key)
{
    node->setPropCode(key, value);
}

void xreadCode(SCode& member, CXNode* node, CWriteReadInterface*, const CQelString& key, const SCode& def)
{
    member = node->getPropCode(key, def);
}

// Uses the same property kind as xwriteVector2, so a stored two-component value can also be read
// as a three-component one with z = 0.
void xwriteVector3(const CVector3& value, CXNode* node, CWriteReadInterface*, const CQelString& key)
{
    node->setPropVector(key, value);
}

void xreadVector3(CVector3& member, CXNode* node, CWriteReadInterface*, const CQelString& key,
                  const CVector3& def)
{
    member = node->getPropVector(key, def);
}

// Four components have a property kind of their own, which the matrix functions use as well for
// their rows.
void xwriteVector4(const CVector4& value, CXNode* node, CWriteReadInterface*, const CQelString& key)
{
    node->setPropVector4(key, value);
}

void xreadVector4(CVector4& member, CXNode* node, CWriteReadInterface*, const CQelString& key,
                  const CVector4& def)
{
    member = node->getPropVector4(key, def);
}

void xwriteVector2(const CVector2& value, CXNode* node, CWriteReadInterface*, const CQelString& key)
{
    node->setPropVector(key, CVector3(value.x, value.y, 0.0f));
}

void xreadVector2(CVector2& member, CXNode* node, CWriteReadInterface*, const CQelString& key,
                  const CVector2& def)
{
    // The default is widened in the same way as the stored value, and z is dropped again
    // afterwards.
    CVector3 v = node->getPropVector(key, CVector3(def.x, def.y, 0.0f));
    member = CVector2(v.x, v.y);
}

void xwriteUInt64(uint64_t value, CXNode* node, CWriteReadInterface*, const CQelString& key)
{
    // Properties hold signed 32-bit ints, so each half is stored by its bit pattern. 0x1FFFFFFFF
    // is stored as _A = -1 and _B = 1.
    node->setPropInt(key + u"_A", static_cast<int32_t>(static_cast<uint32_t>(value & 0xFFFFFFFFu)));
    node->setPropInt(key + u"_B", static_cast<int32_t>(static_cast<uint32_t>(value >> 32)));
}

void xreadUInt64(uint64_t& member, CXNode* node, CWriteReadInterface*, const CQelString& key, uint64_t def)
{
    // The default is split like a stored value, because either key may be missing on its own.
    const auto defLow = static_cast<int32_t>(static_cast<uint32_t>(def & 0xFFFFFFFFu));
    const auto defHigh = static_cast<int32_t>(static_cast<uint32_t>(def >> 32));
    // The cast to unsigned must come before widening: a stored -1 has to become 0xFFFFFFFF.
    // Widened as a signed value it would set all the high bits and spoil the upper half. With _A =
    // -1 and _B = 1 the result is 0x1FFFFFFFF again.
    const auto low = static_cast<uint32_t>(node->getPropInt(key + u"_A", defLow));
    const auto high = static_cast<uint32_t>(node->getPropInt(key + u"_B", defHigh));
    member = (static_cast<uint64_t>(high) << 32) | low;
}

void xwriteIVector3(const CIVector3& value, CXNode* node, CWriteReadInterface*, const CQelString& key)
{
    node->setPropInt(key + u"_x", value.x);
    node->setPropInt(key + u"_y", value.y);
    node->setPropInt(key + u"_z", value.z);
}

// Each component falls back separately: if only the "_y" key is present, x and z come from def.
void xreadIVector3(CIVector3& member, CXNode* node, CWriteReadInterface*, const CQelString& key,
                   const CIVector3& def)
{
    member.x = node->getPropInt(key + u"_x", def.x);
    member.y = node->getPropInt(key + u"_y", def.y);
    member.z = node->getPropInt(key + u"_z", def.z);
}

// The corners are stored as they are, without ordering them. The suffixes differ from those of
// xwriteBox, so an integer box and a float box do not read each other's keys.
void xwriteIntBox(const CIntBox& value, CXNode* node, CWriteReadInterface*, const CQelString& key)
{
    node->setPropInt(key + u"_x1", value.m_min.x);
    node->setPropInt(key + u"_y1", value.m_min.y);
    node->setPropInt(key + u"_z1", value.m_min.z);
    node->setPropInt(key + u"_x2", value.m_max.x);
    node->setPropInt(key + u"_y2", value.m_max.y);
    node->setPropInt(key + u"_z2", value.m_max.z);
}

void xreadIntBox(CIntBox& member, CXNode* node, CWriteReadInterface*, const CQelString& key, const CIntBox& def)
{
    member.m_min.x = node->getPropInt(key + u"_x1", def.m_min.x);
    member.m_min.y = node->getPropInt(key + u"_y1", def.m_min.y);
    member.m_min.z = node->getPropInt(key + u"_z1", def.m_min.z);
    member.m_max.x = node->getPropInt(key + u"_x2", def.m_max.x);
    member.m_max.y = node->getPropInt(key + u"_y2", def.m_max.y);
    member.m_max.z = node->getPropInt(key + u"_z2", def.m_max.z);
}

namespace {

// Builds the key of one matrix row: key "m" and row 2 give "m@row2". Only a single digit is
// appended, so row must lie in 0 to 9. The cast is needed because the sum is an int, and the digit
// has to be appended as a character.
CQelString rowKey(const CQelString& key, int row)
{
    return key + u"@row" + static_cast<char16_t>(u'0' + row);
}

} // namespace

void xwriteMatrix(const CMatrix& value, CXNode* node, CWriteReadInterface*, const CQelString& key)
{
    for (int i = 0; i < 4; ++i)
        node->setPropVector4(rowKey(key, i), value.getRow(i));
}

void xreadMatrix(CMatrix& member, CXNode* node, CWriteReadInterface*, const CQelString& key, const CMatrix& def)
{
    // A missing row is taken from the same row of def, while the rows that are present are still
    // read.
    for (int i = 0; i < 4; ++i)
        member.setRow(i, node->getPropVector4(rowKey(key, i), def.getRow(i)));
}

void xwriteBox(const CBox& value, CXNode* node, CWriteReadInterface*, const CQelString& key)
{
    node->setPropVector(key + u"_min", value.m_min);
    node->setPropVector(key + u"_max", value.m_max);
}

void xreadBox(CBox& member, CXNode* node, CWriteReadInterface*, const CQelString& key, const CBox& def)
{
    member.m_min = node->getPropVector(key + u"_min", def.m_min);
    member.m_max = node->getPropVector(key + u"_max", def.m_max);
}

// Counts direct children only; grandchildren are not visited. Null child entries are skipped, and
// a null node counts as having no children.
int getElementCount(CXNode* node, const CQelString& name)
{
    if (!node)
        return 0;
    int count = 0;
    const int children = node->getChildCount();
    for (int i = 0; i < children; ++i) {
        CXNode* child = node->getChild(i);
        if (child && child->getName() == name)
            ++count;
    }
    return count;
}

// The result array is not cleared first, so several calls can gather into one array. The return
// value is not the number of matches: for a node with five children of which two match, the array
// grows by two and 5 is returned. A null node returns 0 and leaves the array alone.
int collectElements(CXNode* node, const CQelString& name, Array<CXNode*>& result)
{
    if (!node)
        return 0;
    const int children = node->getChildCount();
    for (int i = 0; i < children; ++i) {
        CXNode* child = node->getChild(i);
        if (child && child->getName() == name) {
            // The old size is the index of the new last slot, so the array has to grow before the
            // child is set there.
            const int at = result.size();
            result.setSizeCopy(at + 1);
            result.set(static_cast<unsigned>(at), child);
        }
    }
    return children;
}

CXNode* findSubElementByProperty(CXNode* node, const CQelString& name, const CQelString& property,
                                 const CQelString& value)
{
    if (!node)
        return nullptr;
    const int children = node->getChildCount();
    for (int i = 0; i < children; ++i) {
        CXNode* child = node->getChild(i);
        // A child without the property is compared as an empty text, so searching for an empty
        // value also finds children that lack the property.
        if (child && child->getName() == name && child->getPropString(property, CQelString()) == value)
            return child;
    }
    return nullptr;
}

CQelString copyString(const CQelString& text)
{
    return CQelString(text);
}

CQelString makeStringFrom(const CQelString& text)
{
    return CQelString(text);
}

CQelString makeEmptyString()
{
    return CQelString();
}

// Gives words, unlike boolToString in ValueText.cpp, which gives "1" and "0"; the two forms are
// not interchangeable for a reader of the text.
CQelString boolToText(bool value)
{
    return value ? CQelString(u"true") : CQelString(u"false");
}
