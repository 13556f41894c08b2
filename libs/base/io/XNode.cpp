#include "io/XNode.h"

#include "core/Log.h"
#include "core/Report.h"

CQelXMLException::CQelXMLException(const CQelString& message) : CQelException(message)
{
    qelLogLine(message);
}

void CXNode::setPropData(const CQelString& name, const Array<unsigned char>& data)
{
    setPropBinary(name, data.size() > 0 ? &data[0] : nullptr, data.size());
}

bool CXNode::getPropData(const CQelString& name, Array<unsigned char>& data)
{
    int size = data.size();
    if (size != getPropDataSize(name)) {
        assertFailedMessage(u"data.size() == getPropDataSize(name)", "libs/base/QelType", __LINE__, __DATE__,
                            CQelString(u"The size of the array must be equal to the data size."));
        return false;
    }
    if (size == 0) {
        // Nothing to copy into; still report whether an (empty) block exists.
        if (!propExists(name))
            return false;
        unsigned char dummy = 0;
        void* buffer = &dummy;
        int length = 0;
        return getPropBinary(name, &buffer, &length);
    }
    void* buffer = &data[0];
    return getPropBinary(name, &buffer, &size);
}

CXNode* CXNode::getNodeOrCreate(const CQelString& name)
{
    if (CXNode* found = getNodeByName(name))
        return found;
    return addNode(name);
}

int CXNode::getNodeCount(const CQelString& name)
{
    int count = 0;
    for (int i = 0; i < getChildCount(); ++i)
        if (getChild(i)->getName().equals(name))
            ++count;
    return count;
}

CXNode* findSubElement(CXNode* node, const CQelString& name)
{
    return node ? node->getNodeByName(name) : nullptr;
}

CXDocument::~CXDocument()
{
    delete m_root;
}
