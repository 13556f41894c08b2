// What the rest of the system uses of the HTML renderer: a parser that turns
// text into a tree of tags, a resolver that loads what a document refers to
// (its images) through a canvas creator, and a renderer that lays a tree out
// to a width and paints it through a transform.
//
// Only the interfaces live here. The HTML renderer implements them and
// installs its factory with CHtmlServices::install; callers ask
// CHtmlServices::installed() (or take a factory from their owner, as tests
// do with their recording double) and skip the HTML part when there is none.
//
// Everything is counted (ReferenceQelOB); the create and parse operations
// return new objects at count 0, the caller takes the first reference.
// Main thread only.
#pragma once

#include "core/QelOB.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CBitmapReference;
class CCanvasCreator;
class CQelCanvas;

// Loads what a document names. The default resolver of the HTML renderer
// loads bitmaps by name through the bitmap resources of its canvas creator.
class CHtmlDocResolver : public ReferenceQelOB {
public:
    // The bitmap a document names (relative to its base path); null when
    // there is none.
    virtual CBitmapReference* resolveBitmap(const CQelString& name) = 0;
};

// A node of a parsed document.
class CHtmlNode : public ReferenceQelOB {
public:
    // Loads what the node and its children refer to through the resolver;
    // names are taken relative to basePath.
    virtual void resolve(const CQelString& basePath, CHtmlDocResolver* resolver) = 0;
};

// An element; a parse gives the root tag of the document.
class CHtmlTag : public CHtmlNode {};

class CHtmlParser : public ReferenceQelOB {
public:
    // A new root tag holding the document; never null.
    virtual CHtmlTag* parse(const CQelString& text) = 0;
};

// Lays a document out and paints it. A new renderer uses the font "!Arial"
// of size 12, white at full alpha, aligned left.
class CHtmlRenderer : public ReferenceQelOB {
public:
    // Whether the next layout pass paints (false: measure only).
    virtual void setPaint(bool paint) = 0;
    // Lays root out to the width and, when painting, paints it through the
    // transform in the two colours (text, then the second colour); returns
    // the height used.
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

    // The process-wide factory (counted); null until the renderer installs
    // one, and after install(nullptr).
    static void install(CHtmlServices* services);
    static CHtmlServices* installed();
};
