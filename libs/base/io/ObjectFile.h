// Object files: one object graph in one document, XML or binary node
// document, whose root node is the object node of the graph's root object.
// Every call makes and frees its own document and context.
#pragma once

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

class CFileSystem;
class CStream;

// Result codes beside those of the documents (0, 1001, 1004, 1005, 1007,
// 1008): the document was read but no root object was created.
enum : int { OBJFILE_NO_ROOT_OBJECT = 1003 };

// 0 or the document's save code (1004 when the file cannot be written; the
// previous file stays as it was).
int saveObjectToXMLFile(const CQelString& path, CQelOB* object);
int saveObjectToBinaryFile(const CQelString& path, CQelOB* object);
int saveObjectToBinaryStream(CStream* stream, CQelOB* object);

// 0 with the new root object (owned by the caller) in *result; otherwise
// *result is null and the code is the document's load code (1001, 1005,
// 1007, 1008), 1003 when no root object could be created, or 1008 when a
// value inside the file could not be read. No exception leaves them.
int loadObjectFromXMLFile(const CQelString& path, CQelOB* parent, CQelOB** result);
int loadObjectFromBinaryFile(const CQelString& path, CQelOB* parent, CQelOB** result);
int loadObjectFromBinaryStream(CStream* stream, CQelOB* parent, CQelOB** result);

// Reads the file's root node into an existing object (a root without class
// code reads nothing): 0, the document's load code, or 1008.
int loadXMLFileIntoObject(const CQelString& path, CQelOB* object);

// The content route: the same, with the bytes of an XML object file read
// through the file system (by default the process's), so a name is found in
// whichever mount holds it first: a folder, the package or a memory tree.
// The name is a content name; a missing or refused name gives 1001 without
// a report of the file system.
int loadObjectFromContentFile(const CQelString& name, CQelOB* parent, CQelOB** result,
                              CFileSystem* files = nullptr);
int loadContentFileIntoObject(const CQelString& name, CQelOB* object, CFileSystem* files = nullptr);

// A loaded root object held as a counted T; anything else (another class,
// an object without a count) is disposed of and gives null.
template <class T>
qel_refptr<T> heldLoadedObject(CQelOB* object)
{
    auto* counted = dynamic_cast<ReferenceQelOB*>(object);
    qel_refptr<ReferenceQelOB> hold(counted);
    if (!counted)
        delete object;
    return qel_refptr<T>(dynamic_cast<T*>(counted));
}
