// XML bitmaps: the named pieces of one image atlas, listed by an XML layout
// file. CXMLBitmap holds one loaded layout with its objects indexed by name;
// CXMLBitmapController keeps the layouts a user has loaded, one per image
// name; CXMLBitmapObjectInfo finds an object over all bitmaps of a
// controller and turns its rectangle into texture coordinates.
//
// Layout file: the root element, its first "layer", that layer's first
// "group"; every child of the group named "bitmapobject" or "rectangle" is an
// object, named by its "OstrelMaterial_Material" attribute (empty when
// missing; of equal names the first stays) with the bounds "bounds_minx",
// "bounds_miny" (default 0), "bounds_maxx", "bounds_maxy" (default 64) in
// pixels, y growing downwards. Everything else is ignored.
//
// Layout files are opened by content name through the mounted file system
// (CFileSystem), which refuses names that would leave its folders. A missing
// or unreadable layout gives a bitmap without objects.
//
// Main thread only; no locks.
#pragma once

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CQelBitmap;
class CXMLDocument;
class CXNode;

class CXMLBitmap : public ReferenceQelOB {
public:
    // Reads the layout file at once and indexes its objects.
    CXMLBitmap(const CQelString& name, const CQelString& layoutFile);
    ~CXMLBitmap() override;
    CXMLBitmap(const CXMLBitmap&) = delete;
    CXMLBitmap& operator=(const CXMLBitmap&) = delete;

    // The image name the controller finds the bitmap by.
    const CQelString& getName() const { return m_name; }
    // The object's node (owned by the bitmap's document), or null.
    CXNode* findObject(const CQelString& objectName) const;
    int getObjectCount() const { return static_cast<int>(m_objects.size()); }
    // An object the owner may attach; released with the bitmap.
    ReferenceQelOB* getAssociatedObject() const { return m_associated.get(); }
    void setAssociatedObject(ReferenceQelOB* object) { m_associated = object; }

    // True the first time the attribute of the object is reported as not a
    // number, so each such fault is logged once however often it is looked
    // up.
    bool firstReportOf(const CXNode* object, const CQelString& attribute);

private:
    CQelString m_name;
    qel_refptr<ReferenceQelOB> m_associated;
    qel_refptr<CXMLDocument> m_document;
    std::map<CQelString, CXNode*> m_objects;
    std::set<std::pair<const CXNode*, CQelString>> m_reported;
};

class CXMLBitmapController : public ReferenceQelOB {
public:
    CXMLBitmapController() = default;
    ~CXMLBitmapController() override;
    CXMLBitmapController(const CXMLBitmapController&) = delete;
    CXMLBitmapController& operator=(const CXMLBitmapController&) = delete;

    // The first bitmap loaded under the name (exact comparison); otherwise a
    // new one read from the layout file and appended. The controller keeps
    // the reference; the caller gets none of its own. A layout file name is
    // looked at only when the image name is new.
    CXMLBitmap* getBitmap(const CQelString& name, const CQelString& layoutFile);
    int getCount() const { return static_cast<int>(m_bitmaps.size()); }
    CXMLBitmap* getItem(int index) const;

private:
    std::vector<qel_refptr<CXMLBitmap>> m_bitmaps; // in the order of loading
};

// Where an object lies: the first bitmap of the controller, in the order of
// loading, that holds the name. The record holds a counted reference to that
// bitmap, so it (and the object node) stays valid after the controller goes.
struct CXMLBitmapObjectInfo {
    // Looks the name up. A bounds attribute that is not a number is logged
    // once (bitmap, object and attribute) and its default is used. When no
    // bitmap holds the name, bitmap and object are null and the four bounds
    // are 0.
    CXMLBitmapObjectInfo(CXMLBitmapController* controller, const CQelString& objectName);

    bool found() const { return object != nullptr; }
    // (minX / width, 1 - minY / height, maxX / width, 1 - maxY / height) with
    // the image's size: the vertical coordinates count from the bottom. Four
    // zeros without an image or for an image of zero width or height.
    CVector4 getTextureRect(CQelBitmap* image) const;

    qel_refptr<CXMLBitmap> bitmap;
    CXNode* object = nullptr;
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
};
