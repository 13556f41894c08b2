/*
 * Saves and loads whole object graphs by joining a document, which knows the bytes, with the
 * archive functions, which know the objects. A save builds the complete node tree in memory and
 * only then hands it to the file or stream. A load runs the other way: the document is read first,
 * and objects are created or filled only if that gave 0. Document codes are passed on unchanged.
 */
#include "io/ObjectFile.h"

#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "io/BinaryDocument.h"
#include "io/FileStream.h"
#include "io/FileSystem.h"
#include "io/ObjectArchive.h"
#include "io/Stream.h"
#include "io/XmlDocument.h"

namespace {

// Writes the graph into the document's root; the root object is registered
// first so that references back to it are written as references.
void writeGraph(CXDocument* document, CQelOB* object)
{
    qel_refptr<CWriteInfo> context(new CWriteInfo());
    if (object)
        context->registerObject(object, object->getObjectCode());
    // A null object still gives a root node, with null codes; loading such a document ends with
    // 1003.
    xwriteObject(document->getRoot(), context.get(), object);
}

int readGraph(CXDocument* document, CQelOB* parent, CQelOB** result)
{
    // The context lives for this one read. Links are resolved before it goes, and the objects it
    // still holds that no member took go with it.
    qel_refptr<CReadInfo> context(new CReadInfo());
    return readRootObject(document->getRoot(), context.get(), parent, result);
}

} // namespace

int saveObjectToXMLFile(const CQelString& path, CQelOB* object)
{
    qel_refptr<CXMLDocument> document(new CXMLDocument());
    // The graph is written before the path is used, so an exception from an object's xwrite leaves
    // the target file untouched.
    writeGraph(document.get(), object);
    return document->saveToFile(path);
}

int saveObjectToBinaryFile(const CQelString& path, CQelOB* object)
{
    qel_refptr<CXQelDocument> document(new CXQelDocument());
    writeGraph(document.get(), object);
    return document->saveToFile(path);
}

int saveObjectToBinaryStream(CStream* stream, CQelOB* object)
{
    qel_refptr<CXQelDocument> document(new CXQelDocument());
    writeGraph(document.get(), object);
    return document->saveToStream(stream);
}

int loadObjectFromXMLFile(const CQelString& path, CQelOB* parent, CQelOB** result)
{
    *result = nullptr;
    qel_refptr<CXMLDocument> document(new CXMLDocument());
    const int code = document->loadFromFile(path);
    if (code != 0)
        return code;
    return readGraph(document.get(), parent, result);
}

int loadObjectFromBinaryFile(const CQelString& path, CQelOB* parent, CQelOB** result)
{
    *result = nullptr;
    qel_refptr<CXQelDocument> document(new CXQelDocument());
    // On any code but 0 no object has been created, and *result is still the null set above.
    const int code = document->loadFromFile(path);
    if (code != 0)
        return code;
    return readGraph(document.get(), parent, result);
}

int loadObjectFromBinaryStream(CStream* stream, CQelOB* parent, CQelOB** result)
{
    *result = nullptr;
    qel_refptr<CXQelDocument> document(new CXQelDocument());
    const int code = document->loadFromStream(stream);
    if (code != 0)
        return code;
    return readGraph(document.get(), parent, result);
}

int loadXMLFileIntoObject(const CQelString& path, CQelOB* object)
{
    qel_refptr<CXMLDocument> document(new CXMLDocument());
    const int code = document->loadFromFile(path);
    if (code != 0)
        return code;
    // Made only after the document has loaded, so up to this point the caller's object is
    // unchanged.
    qel_refptr<CReadInfo> context(new CReadInfo());
    return readIntoRootObject(document->getRoot(), context.get(), object);
}

int loadObjectFromContentFile(const CQelString& name, CQelOB* parent, CQelOB** result, CFileSystem* files)
{
    *result = nullptr;
    qel_refptr<CXMLDocument> document(new CXMLDocument());
    // Fills the document in place from the named content; from here on the load is the same as
    // from a plain XML file.
    const int code = loadContentDocument(name, *document, files);
    if (code != 0)
        return code;
    return readGraph(document.get(), parent, result);
}

int loadContentFileIntoObject(const CQelString& name, CQelOB* object, CFileSystem* files)
{
    qel_refptr<CXMLDocument> document(new CXMLDocument());
    const int code = loadContentDocument(name, *document, files);
    if (code != 0)
        return code;
    qel_refptr<CReadInfo> context(new CReadInfo());
    // The object stays the caller's whatever the code is. After 1008 from this step it may hold
    // part of the new values.
    return readIntoRootObject(document->getRoot(), context.get(), object);
}
