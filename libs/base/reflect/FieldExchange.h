// Reflective field exchange: a class declares its fields once, in
// CQelOB::exchange, by calling one operation of a CTypeInterface per field
// (address, default, flags, key, a second text, a trailing int); the visitor
// decides what to do with them. Two visitors come with the library: one
// writes the declared fields into a document node and one reads them back.
// Bit 0 of the flags marks a field that is archived; the node visitors skip
// every other field.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CCacheList;
class CXNode;
class CWriteReadInterface;

// The flag bit of archived fields.
constexpr int kExchangeArchived = 1;

class CTypeInterface : public CQelOB {
public:
    virtual void exchangeInt(int* /*field*/, int /*def*/, int /*flags*/, const CQelString& /*key*/,
                             const CQelString& /*text*/, int /*extra*/)
    {
    }
    virtual void exchangeChar(char* /*field*/, char /*def*/, int /*flags*/, const CQelString& /*key*/,
                              const CQelString& /*text*/, int /*extra*/)
    {
    }
    virtual void exchangeUChar(unsigned char* /*field*/, unsigned char /*def*/, int /*flags*/,
                               const CQelString& /*key*/, const CQelString& /*text*/, int /*extra*/)
    {
    }
    virtual void exchangeFloat(float* /*field*/, float /*def*/, int /*flags*/, const CQelString& /*key*/,
                               const CQelString& /*text*/, int /*extra*/)
    {
    }
    virtual void exchangeDouble(double* /*field*/, double /*def*/, int /*flags*/, const CQelString& /*key*/,
                                const CQelString& /*text*/, int /*extra*/)
    {
    }
    virtual void exchangeVector(CVector3* /*field*/, const CVector3& /*def*/, int /*flags*/,
                                const CQelString& /*key*/, const CQelString& /*text*/, int /*extra*/)
    {
    }
    virtual void exchangeVector4(CVector4* /*field*/, const CVector4& /*def*/, int /*flags*/,
                                 const CQelString& /*key*/, const CQelString& /*text*/, int /*extra*/)
    {
    }
    virtual void exchangeCode(SCode* /*field*/, SCode /*def*/, int /*flags*/, const CQelString& /*key*/,
                              const CQelString& /*text*/, int /*extra*/)
    {
    }
    // A raw pointer to an object held elsewhere.
    virtual void exchangePointer(CQelOB** /*field*/, int /*flags*/, const CQelString& /*key*/,
                                 const CQelString& /*text*/, int /*extra*/)
    {
    }
    // An embedded object (the object itself).
    virtual void exchangeObject(CQelOB* /*field*/, int /*flags*/, const CQelString& /*key*/,
                                const CQelString& /*text*/, int /*extra*/)
    {
    }
    virtual void exchangeBool(bool* /*field*/, bool /*def*/, int /*flags*/, const CQelString& /*key*/,
                              const CQelString& /*text*/, int /*extra*/)
    {
    }
    virtual void exchangeString(CQelString* /*field*/, const CQelString& /*def*/, int /*flags*/,
                                const CQelString& /*key*/, const CQelString& /*text*/, int /*extra*/)
    {
    }
    virtual void exchangeList(CCacheList* /*field*/, int /*flags*/, const CQelString& /*key*/,
                              const CQelString& /*text*/, int /*extra*/)
    {
    }
    // A pointer member that owns its object.
    virtual void exchangeReference(CQelOB** /*field*/, int /*flags*/, const CQelString& /*key*/,
                                   const CQelString& /*text*/, int /*extra*/)
    {
    }
};

// The overrides of both node visitors: every exchange operation.
#define QEL_XNODE_EXCHANGE_OVERRIDES                                                                              \
    void exchangeInt(int* field, int def, int flags, const CQelString& key, const CQelString& text,               \
                     int extra) override;                                                                         \
    void exchangeChar(char* field, char def, int flags, const CQelString& key, const CQelString& text,            \
                      int extra) override;                                                                        \
    void exchangeUChar(unsigned char* field, unsigned char def, int flags, const CQelString& key,                 \
                       const CQelString& text, int extra) override;                                               \
    void exchangeFloat(float* field, float def, int flags, const CQelString& key, const CQelString& text,         \
                       int extra) override;                                                                       \
    void exchangeDouble(double* field, double def, int flags, const CQelString& key, const CQelString& text,      \
                        int extra) override;                                                                      \
    void exchangeVector(CVector3* field, const CVector3& def, int flags, const CQelString& key,                   \
                        const CQelString& text, int extra) override;                                              \
    void exchangeVector4(CVector4* field, const CVector4& def, int flags, const CQelString& key,                  \
                         const CQelString& text, int extra) override;                                             \
    void exchangeCode(SCode* field, SCode def, int flags, const CQelString& key, const CQelString& text,          \
                      int extra) override;                                                                        \
    void exchangePointer(CQelOB** field, int flags, const CQelString& key, const CQelString& text,                \
                         int extra) override;                                                                     \
    void exchangeObject(CQelOB* field, int flags, const CQelString& key, const CQelString& text,                  \
                        int extra) override;                                                                      \
    void exchangeBool(bool* field, bool def, int flags, const CQelString& key, const CQelString& text,            \
                      int extra) override;                                                                        \
    void exchangeString(CQelString* field, const CQelString& def, int flags, const CQelString& key,               \
                        const CQelString& text, int extra) override;                                              \
    void exchangeList(CCacheList* field, int flags, const CQelString& key, const CQelString& text,                \
                      int extra) override;                                                                        \
    void exchangeReference(CQelOB** field, int flags, const CQelString& key, const CQelString& text,              \
                           int extra) override;

// Writes every archived field as a property of the node (objects, lists and
// owned references as sub-nodes named by the key, always in full).
class CXWriteInterface : public CTypeInterface {
public:
    CXWriteInterface(CXNode* node, CWriteReadInterface* context) : m_node(node), m_context(context) {}

    QEL_XNODE_EXCHANGE_OVERRIDES

private:
    CXNode* m_node;
    CWriteReadInterface* m_context;
};

// Reads every archived field back, with its default for a missing key.
// Objects made or read here are registered with the read context under their
// own object code; pointer fields become pending links of the context.
class CXReadInterface : public CTypeInterface {
public:
    CXReadInterface(CXNode* node, CWriteReadInterface* context) : m_node(node), m_context(context) {}

    QEL_XNODE_EXCHANGE_OVERRIDES

private:
    void registerRead(CQelOB* object);

    CXNode* m_node;
    CWriteReadInterface* m_context;
};

void writeFieldsToNode(CQelOB* object, CXNode* node, CWriteReadInterface* context);
// The context is the read context of the load (CReadInfo).
void readFieldsFromNode(CQelOB* object, CXNode* node, CWriteReadInterface* context);

#undef QEL_XNODE_EXCHANGE_OVERRIDES
