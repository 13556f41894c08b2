// What the rest of the system uses of the HTML renderer: a parser that turns
// text into a tree of tags, a resolver that loads what a document refers to
// (its images) through a canvas creator, and a renderer that lays a tree out
// to a width and paints it through a transform.
//
// The tree classes are concrete here (their property and text classes are in
// html/HtmlDocument.h, the parser in html/HtmlParser.h). The HTML renderer
// installs its factory with CHtmlServices::install; callers ask
// CHtmlServices::installed() (or take a factory from their owner, as tests
// do with their recording double) and skip the HTML part when there is none.
//
// Everything is counted (ReferenceQelOB); the create and parse operations
// return new objects at count 0, the caller takes the first reference.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "html/HtmlArena.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CBitmapReference;
class CCanvasCreator;
class CQelCanvas;
class CHtmlProperty;
class CHtmlTag;
class CHtmlText;

// Loads what a document names. The default resolver of the HTML renderer
// loads bitmaps by name through the bitmap resources of its canvas creator.
class CHtmlDocResolver : public ReferenceQelOB {
public:
    // The bitmap a document names (relative to its base path); null when
    // there is none.
    virtual CBitmapReference* resolveBitmap(const CQelString& name) = 0;
    // The face name for a "face" attribute: names ending in exactly ".ttf" or
    // ".TTF" go through resolvePath, others stay as they are.
    virtual CQelString resolveFont(const CQelString& name);
    // The path of a font file; the name unchanged by default.
    virtual CQelString resolvePath(const CQelString& name);
};

// A node of a parsed document: a tag or a text (html/HtmlDocument.h). The
// nodes of a parse live in its slabs (html/HtmlArena.h); a node made
// elsewhere lives on the heap. Either way it goes with its last holder.
class CHtmlNode : public ReferenceQelOB {
public:
    static void* operator new(std::size_t size) { return htmlarena::allocate(size); }
    static void operator delete(void* block) noexcept { htmlarena::release(block); }

    // Loads what the node and its children refer to through the resolver
    // (may be null); the names of a document are resolved as they are
    // written, basePath is not read. Each image is asked for once.
    virtual void resolve(const CQelString& basePath, CHtmlDocResolver* resolver);
    // The same pass, appending the bitmap reference of every image property
    // (null when there is none) in tree order: the children of a tag first,
    // then its own properties. Runs without recursion.
    void resolveInto(std::vector<CBitmapReference*>& list, CHtmlDocResolver* resolver);
    // The node as a tag or a text (null when it is none): what a
    // dynamic_cast gives, without searching the class tree.
    virtual CHtmlTag* asTag() { return nullptr; }
    virtual CHtmlText* asText() { return nullptr; }
    const CHtmlTag* asTag() const { return const_cast<CHtmlNode*>(this)->asTag(); }
    const CHtmlText* asText() const { return const_cast<CHtmlNode*>(this)->asText(); }
};

// An element; a parse gives the root tag (id 0) of the document.
class CHtmlTag : public CHtmlNode {
public:
    CHtmlTag();
    explicit CHtmlTag(int32_t id);
    // Takes a deep tree apart without recursion.
    ~CHtmlTag() override;
    CHtmlTag* asTag() override { return this; }
    using CHtmlNode::asTag;

    // The first property with the id, or null.
    CHtmlProperty* findProperty(int32_t attributeId) const;
    // The value of the first property with the id when that is an integer
    // property; the default otherwise.
    int32_t getIntProperty(int32_t attributeId, int32_t defaultValue) const;
    // The first child tag with the id, or null.
    CHtmlTag* findChildTag(int32_t tagId) const;

    // Lists of the tag's own memory (html/HtmlArena.h): cut from the slabs
    // of the parse that made them, else from the heap.
    using NodeList = std::vector<qel_refptr<CHtmlNode>, htmlarena::Allocator<qel_refptr<CHtmlNode>>>;
    using PropertyList = std::vector<qel_refptr<CHtmlProperty>, htmlarena::Allocator<qel_refptr<CHtmlProperty>>>;

    int32_t id = 2;
    NodeList children;
    PropertyList properties;
};

// Parses the dialect (html/HtmlParser.cpp). The resolver, when given, turns
// "face" names into faces while parsing; it is not counted, the caller keeps
// it alive.
class CHtmlParser : public ReferenceQelOB {
public:
    explicit CHtmlParser(CHtmlDocResolver* resolver = nullptr) : m_resolver(resolver) {}
    // A new root tag holding the document; never null.
    virtual CHtmlTag* parse(const CQelString& text);

private:
    CHtmlDocResolver* m_resolver = nullptr;
};

// Lays a document out and paints it. A new renderer uses the font "!Arial"
// of size 12, white at full alpha, aligned left.
class CHtmlRenderer : public ReferenceQelOB {
public:
    // Whether the next layout pass paints (false: measure only).
    virtual void setPaint(bool paint) = 0;
    // Lays root out to the width and, when painting, paints it through the
    // transform; colour fills hollow markers and rules, secondColour draws
    // decorations, markers, rules and grid lines (text takes the canvas
    // font's colour). Returns the height used.
    virtual float render(CQelCanvas* canvas, CHtmlTag* root, float width, const CMatrix& transform,
                         const CVector4& colour, const CVector4& secondColour) = 0;
};

// The factory the HTML renderer installs.
class CHtmlServices : public ReferenceQelOB {
public:
    // The default resolver over a canvas creator (null: the resolver loads
    // nothing).
    virtual CHtmlDocResolver* createDocResolver(CCanvasCreator* creator) = 0;
    // A parser that resolves through resolver while parsing (null: it does not).
    virtual CHtmlParser* createParser(CHtmlDocResolver* resolver) = 0;
    virtual CHtmlRenderer* createRenderer() = 0;

    // The process-wide factory (counted): this library's renderer
    // (html/HtmlRenderer.h) until another is installed; null after
    // install(nullptr).
    static void install(CHtmlServices* services);
    static CHtmlServices* installed();
};
