// The accessor pair of one field of a content description record:
// get<Name> answers the value (a copy), set<Name> stores the new value
// unchanged. ORB_DESCRIPTION_OBJECT is the same for a counted object: the
// record holds a reference, the getters answer the plain pointer.
#pragma once

#include "core/RefPtr.h"

#define ORB_DESCRIPTION_FIELD(Type, Name, initial)          \
public:                                                     \
    Type get##Name() const { return m_##Name; }             \
    void set##Name(const Type& value) { m_##Name = value; } \
                                                            \
private:                                                    \
    Type m_##Name = initial;

#define ORB_DESCRIPTION_OBJECT(Type, Name)                   \
public:                                                      \
    Type* get##Name() { return m_##Name.get(); }             \
    const Type* get##Name() const { return m_##Name.get(); } \
    void set##Name(Type* value) { m_##Name = value; }        \
                                                             \
private:                                                     \
    qel_refptr<Type> m_##Name;
