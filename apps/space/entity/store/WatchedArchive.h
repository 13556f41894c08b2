// Reading watched fields from an archive node: the value under the key (the
// default when the node lacks it) is assigned directly, so reading records
// no undo command and notifies nobody.
#pragma once

#include "io/TypedArchive.h"
#include "undo/Watched.h"

namespace QelGame {

// Ints and the enumerations stored as ints.
template <class T>
void readWatchedInt(CWatchedValue<T>& field, CXNode* node, CWriteReadInterface* info, const char16_t* key, T def)
{
    // The number passes through an int in both directions, so one template serves int32_t fields
    // and enumerations alike. With T as TEntityModulPropertyMode, a default of pmProperty goes in
    // as its number and the result is cast back unchanged, without a range check.
    int value = static_cast<int>(def);
    xreadInt(value, node, info, CQelString(key), static_cast<int>(def));
    field.assignDirect(static_cast<T>(value));
}

inline void readWatchedString(CWatchedValue<CQelString>& field, CXNode* node, CWriteReadInterface* info,
                              const char16_t* key)
{
    // There is no default parameter: when the node lacks the key the field becomes empty,
    // replacing any text it held before.
    CQelString value;
    xreadString(value, node, info, CQelString(key), CQelString());
    field.assignDirect(value);
}

inline void readWatchedCode(CWatchedValue<SCode>& field, CXNode* node, CWriteReadInterface* info, const char16_t* key,
                            const SCode& def)
{
    // The read fills a plain local because xreadCode writes through a reference; the watched field
    // then changes once, through assignDirect.
    SCode value;
    xreadCode(value, node, info, CQelString(key), def);
    field.assignDirect(value);
}

inline void readWatchedDouble(CWatchedValue<double>& field, CXNode* node, CWriteReadInterface* info,
                              const char16_t* key)
{
    // A missing key gives 0.0, whereas the float reader lets its caller choose.
    double value = 0;
    xreadDouble(value, node, info, CQelString(key), 0.0);
    field.assignDirect(value);
}

inline void readWatchedFloat(CWatchedValue<float>& field, CXNode* node, CWriteReadInterface* info,
                             const char16_t* key, float def)
{
    float value = def;
    xreadFloat(value, node, info, CQelString(key), def);
    field.assignDirect(value);
}

inline void readWatchedBool(CWatchedValue<bool>& field, CXNode* node, CWriteReadInterface* info, const char16_t* key,
                            bool def)
{
    bool value = def;
    xreadBool(value, node, info, CQelString(key), def);
    field.assignDirect(value);
}

inline void readWatchedVector2(CWatchedValue<CVector2>& field, CXNode* node, CWriteReadInterface* info,
                               const char16_t* key, const CVector2& def)
{
    // The local needs no starting value from def, since def is handed to the read itself as the
    // fallback.
    CVector2 value;
    xreadVector2(value, node, info, CQelString(key), def);
    field.assignDirect(value);
}

} // namespace QelGame
