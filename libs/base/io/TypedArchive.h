// Typed member archiving: the pairs of functions through which classes store
// their plain members as typed properties of their object node, by key, and
// read them back with a default. Composite values are split into several
// properties whose keys are the member's key with a suffix.
#pragma once

#include <concepts>
#include <cstdint>

#include "containers/Array.h"
#include "core/QelOB.h"
#include "io/XNode.h"
#include "math/Box.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CWriteReadInterface;

// Every reader stores the getter's result for the key, so a missing key
// leaves the member at the default, not at its previous value. The context is
// taken for uniformity with the object functions and is not used.

void xwriteInt(int value, CXNode* node, CWriteReadInterface* context, const CQelString& key);
void xreadInt(int& member, CXNode* node, CWriteReadInterface* context, const CQelString& key, int def);
void xwriteFloat(float value, CXNode* node, CWriteReadInterface* context, const CQelString& key);
void xreadFloat(float& member, CXNode* node, CWriteReadInterface* context, const CQelString& key, float def);
void xwriteDouble(double value, CXNode* node, CWriteReadInterface* context, const CQelString& key);
void xreadDouble(double& member, CXNode* node, CWriteReadInterface* context, const CQelString& key, double def);
void xwriteBool(bool value, CXNode* node, CWriteReadInterface* context, const CQelString& key);
void xreadBool(bool& member, CXNode* node, CWriteReadInterface* context, const CQelString& key, bool def);
void xwriteString(const CQelString& value, CXNode* node, CWriteReadInterface* context, const CQelString& key);
void xreadString(CQelString& member, CXNode* node, CWriteReadInterface* context, const CQelString& key,
                 const CQelString& def);
void xwriteCode(const SCode& value, CXNode* node, CWriteReadInterface* context, const CQelString& key);
void xreadCode(SCode& member, CXNode* node, CWriteReadInterface* context, const CQelString& key, const SCode& def);
void xwriteVector3(const CVector3& value, CXNode* node, CWriteReadInterface* context, const CQelString& key);
void xreadVector3(CVector3& member, CXNode* node, CWriteReadInterface* context, const CQelString& key,
                  const CVector3& def);
void xwriteVector4(const CVector4& value, CXNode* node, CWriteReadInterface* context, const CQelString& key);
void xreadVector4(CVector4& member, CXNode* node, CWriteReadInterface* context, const CQelString& key,
                  const CVector4& def);
// Stored as the vector (x, y, 0).
void xwriteVector2(const CVector2& value, CXNode* node, CWriteReadInterface* context, const CQelString& key);
void xreadVector2(CVector2& member, CXNode* node, CWriteReadInterface* context, const CQelString& key,
                  const CVector2& def);

// key + "_A" = low 32 bits, key + "_B" = high 32 bits (int properties).
void xwriteUInt64(uint64_t value, CXNode* node, CWriteReadInterface* context, const CQelString& key);
void xreadUInt64(uint64_t& member, CXNode* node, CWriteReadInterface* context, const CQelString& key,
                 uint64_t def);
// key + "_x", "_y", "_z".
void xwriteIVector3(const CIVector3& value, CXNode* node, CWriteReadInterface* context, const CQelString& key);
void xreadIVector3(CIVector3& member, CXNode* node, CWriteReadInterface* context, const CQelString& key,
                   const CIVector3& def);
// key + "_x1", "_y1", "_z1" (minimum corner), "_x2", "_y2", "_z2" (maximum).
void xwriteIntBox(const CIntBox& value, CXNode* node, CWriteReadInterface* context, const CQelString& key);
void xreadIntBox(CIntBox& member, CXNode* node, CWriteReadInterface* context, const CQelString& key,
                 const CIntBox& def);
// Vector4 properties key + "@row0" .. key + "@row3".
void xwriteMatrix(const CMatrix& value, CXNode* node, CWriteReadInterface* context, const CQelString& key);
void xreadMatrix(CMatrix& member, CXNode* node, CWriteReadInterface* context, const CQelString& key,
                 const CMatrix& def);
// Vector properties key + "_min" and key + "_max".
void xwriteBox(const CBox& value, CXNode* node, CWriteReadInterface* context, const CQelString& key);
void xreadBox(CBox& member, CXNode* node, CWriteReadInterface* context, const CQelString& key, const CBox& def);

// Key bindings (THotKey, core/HotKey.h, or any record with the same two
// fields): int properties key + "_key" and key + "_alternate_key".
template <class T>
concept HotKeyValue = requires(T h) {
    { h.key } -> std::convertible_to<int>;
    { h.alternateKey } -> std::convertible_to<int>;
};

template <HotKeyValue T>
void xwriteHotKey(const T& value, CXNode* node, CWriteReadInterface* /*context*/, const CQelString& key)
{
    node->setPropInt(key + u"_key", value.key);
    node->setPropInt(key + u"_alternate_key", value.alternateKey);
}

template <HotKeyValue T>
void xreadHotKey(T& member, CXNode* node, CWriteReadInterface* /*context*/, const CQelString& key, const T& def)
{
    member.key = node->getPropInt(key + u"_key", def.key);
    member.alternateKey = node->getPropInt(key + u"_alternate_key", def.alternateKey);
}

// Child queries; names are compared case-sensitively as whole texts.
int getElementCount(CXNode* node, const CQelString& name);
// Appends the matching children in child order; returns the child count.
int collectElements(CXNode* node, const CQelString& name, Array<CXNode*>& result);
// The first child of the name whose string property equals the value; null
// when there is none or the node is null.
CXNode* findSubElementByProperty(CXNode* node, const CQelString& name, const CQelString& property,
                                 const CQelString& value);

CQelString copyString(const CQelString& text);
CQelString makeStringFrom(const CQelString& text);
CQelString makeEmptyString();
CQelString boolToText(bool value);
