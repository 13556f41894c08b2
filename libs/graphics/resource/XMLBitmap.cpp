/*
 * Parses a layout once, when its bitmap is constructed, and answers later lookups from a name
 * index instead of the XML tree. The index holds bare node pointers, which rely on the document
 * the bitmap keeps. An object lookup asks the controller's bitmaps in turn and reads the bounds
 * from the node it finds; they stay in pixels until an image supplies the size to divide by.
 */
#include "resource/XMLBitmap.h"

#include <string>

#include "bitmap/QelBitmap.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "io/FileSystem.h"
#include "io/MemoryStream.h"
#include "io/ValueText.h"
#include "io/XmlDocument.h"
#include "text/TextConvert.h"

namespace {

// The layout's text through the mounted file system; empty when no archive
// holds the name or the name is refused.
std::string readLayout(const CQelString& layoutFile)
{
    if (!fileExists(layoutFile))
        return std::string();
    qel_refptr<CMemoryStream> memory(new CMemoryStream);
    if (memory->loadFromFileSystem(layoutFile) != CMemoryStream::ResultOk || memory->getSize() <= 0)
        return std::string();
    // The length is passed explicitly, so zero bytes in the file do not cut the text short.
    return std::string(reinterpret_cast<const char*>(memory->getData()), static_cast<size_t>(memory->getSize()));
}

// One bound of an object: the attribute as a number (the number at the start
// of its text), its default when it is missing or, logged once per object and
// attribute, when no number starts it. The text is checked before the node
// converts it, so a bad bound neither throws nor logs the node's own
// conversion report.
float readBound(CXMLBitmap& bitmap, CXNode* object, const char16_t* attribute, float def)
{
    const CQelString name(attribute);
    if (!object->propExists(name))
        return def;
    const CQelString text = object->getPropString(name, CQelString());
    double ignored = 0.0;
    if (qel_text::parseLeadingDouble(toUtf8(text), ignored)) {
        // If the node's conversion still throws, by pointer or by reference, control falls through
        // to the report and the default. An exception thrown by pointer must be deleted by its
        // catcher.
        try {
            return object->getPropFloat(name, def);
        } catch (CQelException* e) {
            delete e;
        } catch (const CQelException&) {
        }
    }
    if (bitmap.firstReportOf(object, name)) {
        const CQelString objectName = object->getPropString(CQelString(u"OstrelMaterial_Material"), CQelString());
        // The default is printed as 0 or 64 because the callers in this file pass just these two;
        // a different default needs a change here too.
        qelLogLine("XML bitmap '" + toUtf8(bitmap.getName()) + "': object '" + toUtf8(objectName) + "' has " +
                   toUtf8(name) + " '" + toUtf8(text) + "', which is not a number; " +
                   (def == 0.0f ? "0" : "64") + " is used");
    }
    return def;
}

} // namespace

CXMLBitmap::CXMLBitmap(const CQelString& name, const CQelString& layoutFile)
    : m_name(name), m_document(new CXMLDocument())
{
    const std::string text = readLayout(layoutFile);
    // Returning early leaves the index empty, so findObject gives null and a search over the
    // controller moves on to its next bitmap.
    if (text.empty() || m_document->loadFromText(text) != 0)
        return;
    CXNode* root = m_document->getRoot();
    CXNode* layer = root ? root->getNodeByName(CQelString(u"layer")) : nullptr;
    CXNode* group = layer ? layer->getNodeByName(CQelString(u"group")) : nullptr;
    if (!group)
        return;
    const CQelString bitmapObject(u"bitmapobject");
    const CQelString rectangle(u"rectangle");
    const CQelString nameAttribute(u"OstrelMaterial_Material");
    const int count = group->getChildCount();
    for (int i = 0; i < count; ++i) {
        CXNode* child = group->getChild(i);
        if (!child)
            continue;
        const CQelString element = child->getName();
        if (element == bitmapObject || element == rectangle)
            m_objects.emplace(child->getPropString(nameAttribute, CQelString()), child); // the first stays
    }
}

CXMLBitmap::~CXMLBitmap() = default;

CXNode* CXMLBitmap::findObject(const CQelString& objectName) const
{
    auto it = m_objects.find(objectName);
    return it == m_objects.end() ? nullptr : it->second;
}

bool CXMLBitmap::firstReportOf(const CXNode* object, const CQelString& attribute)
{
    // The insertion itself tells whether the pair was new, so test and record are one step.
    return m_reported.emplace(object, attribute).second;
}

CXMLBitmapController::~CXMLBitmapController() = default;

CXMLBitmap* CXMLBitmapController::getBitmap(const CQelString& name, const CQelString& layoutFile)
{
    for (const qel_refptr<CXMLBitmap>& b : m_bitmaps) {
        if (b->getName() == name)
            return b.get();
    }
    // A bitmap whose layout gave no objects is kept too, so asking for that name again does not
    // retry the file. Growth of the vector moves only the references, so pointers returned earlier
    // stay valid.
    m_bitmaps.emplace_back(new CXMLBitmap(name, layoutFile));
    return m_bitmaps.back().get();
}

CXMLBitmap* CXMLBitmapController::getItem(int index) const
{
    if (index < 0 || index >= getCount())
        return nullptr;
    return m_bitmaps[static_cast<size_t>(index)].get();
}

CXMLBitmapObjectInfo::CXMLBitmapObjectInfo(CXMLBitmapController* controller, const CQelString& objectName)
{
    if (!controller)
        return;
    for (int i = 0; i < controller->getCount(); ++i) {
        CXMLBitmap* b = controller->getItem(i);
        if (CXNode* node = b->findObject(objectName)) {
            bitmap = b;
            object = node;
            break;
        }
    }
    // The bounds stay 0 here; the 64 defaults apply only to an object that was found.
    if (!object)
        return;
    minX = readBound(*bitmap, object, u"bounds_minx", 0.0f);
    minY = readBound(*bitmap, object, u"bounds_miny", 0.0f);
    maxX = readBound(*bitmap, object, u"bounds_maxx", 64.0f);
    maxY = readBound(*bitmap, object, u"bounds_maxy", 64.0f);
}

CVector4 CXMLBitmapObjectInfo::getTextureRect(CQelBitmap* image) const
{
    if (!image)
        return CVector4();
    const int width = image->getWidth();
    const int height = image->getHeight();
    if (width <= 0 || height <= 0)
        return CVector4();
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // In a 128 by 64 image, bounds (32, 16) to (64, 48) give (0.25, 0.75, 0.5, 0.25): the second
    // value is the object's top edge and exceeds the fourth.
    return CVector4(minX / w, 1.0f - minY / h, maxX / w, 1.0f - maxY / h);
}
