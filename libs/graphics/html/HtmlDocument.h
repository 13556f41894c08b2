// The document tree beside the tag of html/Html.h: texts, the typed attribute
// properties, and the default resolver over a canvas creator.
//
// Read a property only after checking its class: "compact" (a string) and
// "type" (enumerated) share the attribute id 1. The typed finders below do
// the check and give null for a property of another class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "html/Html.h"
#include "math/Vector.h"
#include "text/QelString.h"

// A run of text as the lexer delivered it (never empty, trimmed).
class CHtmlText : public CHtmlNode {
public:
    explicit CHtmlText(const CQelString& text) : text(text) {}
    // The count units of source from index (CQelString's substring).
    CHtmlText(const CQelString& source, int index, int count) : text(source, index, count) {}
    CHtmlText* asText() override { return this; }
    using CHtmlNode::asText;
    CQelString text;
    // Whether the source had white space right before and after the text
    // (which the lexer trims): a word of a following or preceding tag is
    // set one space apart only then, as in "with <b>W</b>, <b>A</b>".
    bool spaceBefore = false;
    bool spaceAfter = false;
};

// One attribute of a tag; in memory like the nodes (html/Html.h).
class CHtmlProperty : public ReferenceQelOB {
public:
    static void* operator new(std::size_t size) { return htmlarena::allocate(size); }
    static void operator delete(void* block) noexcept { htmlarena::release(block); }

    explicit CHtmlProperty(int32_t id) : id(id) {}
    // Part of the resolve pass; only image names load anything.
    virtual void resolve(std::vector<CBitmapReference*>& list, CHtmlDocResolver* resolver);
    int32_t id;
};

class CHtmlStringProperty : public CHtmlProperty {
public:
    CHtmlStringProperty(int32_t id, const CQelString& text) : CHtmlProperty(id), text(text) {}
    CQelString text;
};

// A bitmap name; the bitmap is filled in by the resolve pass.
class CHtmlImageNameProperty : public CHtmlStringProperty {
public:
    CHtmlImageNameProperty(int32_t id, const CQelString& name);
    ~CHtmlImageNameProperty() override;
    // Asks the resolver once (when it is not null and no bitmap is held
    // yet), then appends what it holds, also null.
    void resolve(std::vector<CBitmapReference*>& list, CHtmlDocResolver* resolver) override;
    CBitmapReference* getBitmap() const { return m_bitmap.get(); }

private:
    qel_refptr<CBitmapReference> m_bitmap;
};

class CHtmlIntProperty : public CHtmlProperty {
public:
    CHtmlIntProperty(int32_t id, int32_t value) : CHtmlProperty(id), value(value) {}
    int32_t value;
};

class CHtmlColorProperty : public CHtmlProperty {
public:
    CHtmlColorProperty(int32_t id, const CVector3& colour) : CHtmlProperty(id), colour(colour) {}
    CVector3 colour;
};

class CHtmlSizeProperty : public CHtmlProperty {
public:
    CHtmlSizeProperty(int32_t id, float value, int32_t unit) : CHtmlProperty(id), value(value), unit(unit) {}
    float value;
    int32_t unit; // EHtmlSizeUnit
};

class CHtmlEnumProperty : public CHtmlProperty {
public:
    CHtmlEnumProperty(int32_t id, const CQelString& text, int32_t value) : CHtmlProperty(id), text(text), value(value)
    {
    }
    int32_t getValue() const { return value; }
    // "dotted" .. "outset" give the border styles 1 .. 8, anything else 0.
    int32_t getBorderStyle() const { return value >= 32 && value <= 39 ? value - 31 : 0; }

    CQelString text;
    int32_t value; // 0 for an unknown name
};

// The first property with the id when it is of the class P; null otherwise
// (also when a property of another class comes first).
template <class P>
P* findTypedProperty(const CHtmlTag* tag, int32_t attributeId)
{
    return dynamic_cast<P*>(tag->findProperty(attributeId));
}

// Loads the bitmaps a document names from the resource controller of its
// canvas creator (null: loads nothing). Names are content names of the
// mounted file system; one it does not serve gives no bitmap. Owners of
// pages on screen pass the creator of the OpenGL back end's images,
// getGLResourceController()->getCreator(): a creator made anew belongs to no
// controller.
class CDefaultDocResolver : public CHtmlDocResolver {
public:
    explicit CDefaultDocResolver(CCanvasCreator* creator);
    ~CDefaultDocResolver() override;
    CBitmapReference* resolveBitmap(const CQelString& name) override;

private:
    CCanvasCreator* m_creator = nullptr; // counted by hand: the type stays declared only here
};

// A page for the screen as its owners make it: parsed without a resolver,
// then resolved through a default resolver over the OpenGL back end's
// creator, so its images are that back end's bitmaps. Never null.
qel_refptr<CHtmlTag> parseScreenPage(const CQelString& text);
