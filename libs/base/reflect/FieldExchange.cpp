#include "reflect/FieldExchange.h"

#include "containers/CacheList.h"
#include "io/ObjectArchive.h"
#include "io/XNode.h"

namespace {

const CQelString kClass(u"class");

bool archived(int flags) { return (flags & kExchangeArchived) != 0; }

// Lets go of the object an owning pointer field held.
void dropOwned(CQelOB* object)
{
    if (!object)
        return;
    if (auto* counted = dynamic_cast<ReferenceQelOB*>(object)) {
        if (counted->getRefCount() > 0)
            counted->decRef();
        else
            counted->dispose();
        return;
    }
    delete object;
}

} // namespace

// ------------------------------------------------------------------- writing

void CXWriteInterface::exchangeInt(int* field, int, int flags, const CQelString& key, const CQelString&, int)
{
    if (archived(flags))
        m_node->setPropInt(key, *field);
}

void CXWriteInterface::exchangeChar(char* field, char, int flags, const CQelString& key, const CQelString&, int)
{
    if (archived(flags))
        m_node->setPropInt(key, static_cast<unsigned char>(*field));
}

void CXWriteInterface::exchangeUChar(unsigned char* field, unsigned char, int flags, const CQelString& key,
                                     const CQelString&, int)
{
    if (archived(flags))
        m_node->setPropInt(key, *field);
}

void CXWriteInterface::exchangeFloat(float* field, float, int flags, const CQelString& key, const CQelString&, int)
{
    if (archived(flags))
        m_node->setPropFloat(key, *field);
}

void CXWriteInterface::exchangeDouble(double* field, double, int flags, const CQelString& key, const CQelString&,
                                      int)
{
    if (archived(flags))
        m_node->setPropDouble(key, *field);
}

void CXWriteInterface::exchangeVector(CVector3* field, const CVector3&, int flags, const CQelString& key,
                                      const CQelString&, int)
{
    if (archived(flags))
        m_node->setPropVector(key, *field);
}

void CXWriteInterface::exchangeVector4(CVector4* field, const CVector4&, int flags, const CQelString& key,
                                       const CQelString&, int)
{
    if (archived(flags))
        m_node->setPropVector4(key, *field);
}

void CXWriteInterface::exchangeCode(SCode* field, SCode, int flags, const CQelString& key, const CQelString&, int)
{
    if (archived(flags))
        m_node->setPropCode(key, *field);
}

void CXWriteInterface::exchangePointer(CQelOB** field, int flags, const CQelString& key, const CQelString&, int)
{
    if (!archived(flags))
        return;
    CQelOB* object = *field;
    SCode code;
    if (object) {
        // The code under which the save knows the object, when it knows it.
        auto* write = dynamic_cast<CWriteInfo*>(m_context);
        code = write ? write->getObjectCode(object) : object->getObjectCode();
    }
    m_node->setPropCode(key, code);
}

void CXWriteInterface::exchangeObject(CQelOB* field, int flags, const CQelString& key, const CQelString&, int)
{
    if (archived(flags) && field)
        xwriteObject(m_node->addNode(key), m_context, field);
}

void CXWriteInterface::exchangeBool(bool* field, bool, int flags, const CQelString& key, const CQelString&, int)
{
    if (archived(flags))
        m_node->setPropBool(key, *field);
}

void CXWriteInterface::exchangeString(CQelString* field, const CQelString&, int flags, const CQelString& key,
                                      const CQelString&, int)
{
    if (archived(flags))
        m_node->setPropString(key, *field);
}

void CXWriteInterface::exchangeList(CCacheList* field, int flags, const CQelString& key, const CQelString&, int)
{
    if (!archived(flags) || !field)
        return;
    CXNode* sub = m_node->addNode(key);
    xwriteListCount(sub, field->getCount());
    for (int i = 0; i < field->getCount(); ++i)
        xwriteObject(sub->addNode(kClass), m_context, field->get(i));
}

void CXWriteInterface::exchangeReference(CQelOB** field, int flags, const CQelString& key, const CQelString&, int)
{
    if (archived(flags))
        xwriteObject(m_node->addNode(key), m_context, *field);
}

// ------------------------------------------------------------------- reading

void CXReadInterface::registerRead(CQelOB* object)
{
    if (!object)
        return;
    if (auto* read = dynamic_cast<CReadInfo*>(m_context))
        read->registerObject(object, object->getObjectCode());
}

void CXReadInterface::exchangeInt(int* field, int def, int flags, const CQelString& key, const CQelString&, int)
{
    if (archived(flags))
        *field = m_node->getPropInt(key, def);
}

void CXReadInterface::exchangeChar(char* field, char def, int flags, const CQelString& key, const CQelString&, int)
{
    if (archived(flags))
        *field = static_cast<char>(
            static_cast<unsigned char>(m_node->getPropInt(key, static_cast<unsigned char>(def)) & 0xFF));
}

void CXReadInterface::exchangeUChar(unsigned char* field, unsigned char def, int flags, const CQelString& key,
                                    const CQelString&, int)
{
    if (archived(flags))
        *field = static_cast<unsigned char>(m_node->getPropInt(key, def) & 0xFF);
}

void CXReadInterface::exchangeFloat(float* field, float def, int flags, const CQelString& key, const CQelString&,
                                    int)
{
    if (archived(flags))
        *field = m_node->getPropFloat(key, def);
}

void CXReadInterface::exchangeDouble(double* field, double def, int flags, const CQelString& key,
                                     const CQelString&, int)
{
    if (archived(flags))
        *field = m_node->getPropDouble(key, def);
}

void CXReadInterface::exchangeVector(CVector3* field, const CVector3& def, int flags, const CQelString& key,
                                     const CQelString&, int)
{
    if (archived(flags))
        *field = m_node->getPropVector(key, def);
}

void CXReadInterface::exchangeVector4(CVector4* field, const CVector4& def, int flags, const CQelString& key,
                                      const CQelString&, int)
{
    if (archived(flags))
        *field = m_node->getPropVector4(key, def);
}

void CXReadInterface::exchangeCode(SCode* field, SCode def, int flags, const CQelString& key, const CQelString&,
                                   int)
{
    if (archived(flags))
        *field = m_node->getPropCode(key, def);
}

void CXReadInterface::exchangePointer(CQelOB** field, int flags, const CQelString& key, const CQelString&, int)
{
    if (!archived(flags))
        return;
    const SCode code = m_node->getPropCode(key, SCode());
    if (code.isNull()) {
        *field = nullptr;
        return;
    }
    if (auto* read = dynamic_cast<CReadInfo*>(m_context))
        read->addLink(field, code);
}

void CXReadInterface::exchangeObject(CQelOB* field, int flags, const CQelString& key, const CQelString&, int)
{
    if (!archived(flags) || !field)
        return;
    CXNode* sub = m_node->getNodeByName(key);
    if (!sub)
        return;
    field->xread(sub, m_context);
    registerRead(field);
}

void CXReadInterface::exchangeBool(bool* field, bool def, int flags, const CQelString& key, const CQelString&, int)
{
    if (archived(flags))
        *field = m_node->getPropBool(key, def);
}

void CXReadInterface::exchangeString(CQelString* field, const CQelString& def, int flags, const CQelString& key,
                                     const CQelString&, int)
{
    if (archived(flags))
        *field = m_node->getPropString(key, def);
}

void CXReadInterface::exchangeList(CCacheList* field, int flags, const CQelString& key, const CQelString&, int)
{
    if (!archived(flags) || !field)
        return;
    field->clear();
    CXNode* sub = m_node->getNodeByName(key);
    if (!sub)
        return;
    const int count = xreadListCount(sub);
    for (int i = 0; i < count; ++i) {
        CQelOB* object = xreadObjectWithParent(sub->getChild(i), m_context, nullptr);
        registerRead(object);
        field->add(object);
    }
}

void CXReadInterface::exchangeReference(CQelOB** field, int flags, const CQelString& key, const CQelString&, int)
{
    if (!archived(flags))
        return;
    CXNode* sub = m_node->getNodeByName(key);
    if (!sub)
        return;
    CQelOB* old = *field;
    *field = nullptr;
    dropOwned(old);
    CQelOB* object = xreadObjectWithParent(sub, m_context, nullptr);
    *field = object;
    registerRead(object);
}

// ----------------------------------------------------------------- functions

void writeFieldsToNode(CQelOB* object, CXNode* node, CWriteReadInterface* context)
{
    if (!object || !node)
        return;
    CXWriteInterface visitor(node, context);
    object->exchange(&visitor);
}

void readFieldsFromNode(CQelOB* object, CXNode* node, CWriteReadInterface* context)
{
    if (!object || !node)
        return;
    CXReadInterface visitor(node, context);
    object->exchange(&visitor);
}
