/*
 * Walks the parsed tree to load the images it names, looks up children and properties, and takes
 * deep trees apart without recursion. The resolve pass visits the tags with an explicit stack and
 * lets their properties ask the resolver for bitmaps, which the image properties then keep alive.
 * The default resolver fetches those bitmaps from the resource controller of its canvas creator,
 * and parseScreenPage runs parsing and resolving in that order.
 */
#include "html/HtmlDocument.h"

#include <utility>

#include "canvas/Canvas.h"
#include "io/FileSystem.h"
#include "resource/BitmapReference.h"
#include "resource/ResourceController.h"

namespace {

// Load mode "plain image" of the resource controllers.
constexpr int kPlainImageMode = 1;

} // namespace

CQelString CHtmlDocResolver::resolveFont(const CQelString& name)
{
    const int dot = lastIndexOfChar(name.c_str(), name.length(), u'.');
    if (dot >= 0) {
        CQelString extension;
        // For "fonts/a.ttf" the dot is at 7 of 11 units, so 3 units from 8 are copied. A
        // mixed-case ending such as "Ttf" matches neither form, and the name is returned as it is.
        name.copySubstring(extension, dot + 1, name.length() - dot - 1);
        if (extension.equals(CQelString(u"ttf")) || extension.equals(CQelString(u"TTF")))
            return resolvePath(name);
    }
    return name;
}

CQelString CHtmlDocResolver::resolvePath(const CQelString& name) { return name; }

void CHtmlNode::resolve(const CQelString& /*basePath*/, CHtmlDocResolver* resolver)
{
    // The list is dropped at the end; the loaded bitmaps stay with their properties.
    std::vector<CBitmapReference*> list;
    resolveInto(list, resolver);
}

void CHtmlNode::resolveInto(std::vector<CBitmapReference*>& list, CHtmlDocResolver* resolver)
{
    CHtmlTag* top = asTag();
    if (!top)
        return;
    // Depth first with an explicit stack: a tag's properties resolve after
    // all of its children.
    std::vector<std::pair<CHtmlTag*, size_t>> stack{{top, 0}};
    while (!stack.empty()) {
        // These are references into the stack, and the push below may move its storage. The index
        // is therefore advanced before the push, and neither is used after it in the same round.
        auto& [tag, next] = stack.back();
        if (next < tag->children.size()) {
            CHtmlNode* node = tag->children[next++].get();
            CHtmlTag* child = node ? node->asTag() : nullptr;
            if (child)
                stack.push_back({child, 0});
            continue;
        }
        for (const auto& property : tag->properties)
            property->resolve(list, resolver);
        stack.pop_back();
    }
}

CHtmlTag::CHtmlTag() = default;

CHtmlTag::CHtmlTag(int32_t id) : id(id) {}

CHtmlTag::~CHtmlTag()
{
    // Children only this tag holds are emptied before they go, so that
    // releasing a deep tree never nests destructors.
    NodeList pending = std::move(children);
    children.clear();
    while (!pending.empty()) {
        qel_refptr<CHtmlNode> node = std::move(pending.back());
        pending.pop_back();
        CHtmlTag* tag = node ? node->asTag() : nullptr;
        // A tag held elsewhere keeps its children, since its other holder still needs the subtree.
        // For a count of 1 the children move to pending, so the tag's own destructor finds an
        // empty list when node goes.
        if (tag && tag->getRefCount() == 1) {
            for (auto& child : tag->children)
                pending.push_back(std::move(child));
            tag->children.clear();
        }
    }
}

CHtmlProperty* CHtmlTag::findProperty(int32_t attributeId) const
{
    // With duplicate ids the first property wins.
    for (const auto& property : properties)
        if (property->id == attributeId)
            return property.get();
    return nullptr;
}

int32_t CHtmlTag::getIntProperty(int32_t attributeId, int32_t defaultValue) const
{
    // The cast gives null for a missing property and for one of another class alike, so both yield
    // the default.
    const auto* property = dynamic_cast<const CHtmlIntProperty*>(findProperty(attributeId));
    return property ? property->value : defaultValue;
}

CHtmlTag* CHtmlTag::findChildTag(int32_t tagId) const
{
    // Looks at direct children only, passing over texts and null entries.
    for (const auto& child : children)
        if (CHtmlTag* tag = child ? child->asTag() : nullptr; tag && tag->id == tagId)
            return tag;
    return nullptr;
}

void CHtmlProperty::resolve(std::vector<CBitmapReference*>& /*list*/, CHtmlDocResolver* /*resolver*/) {}

CHtmlImageNameProperty::CHtmlImageNameProperty(int32_t id, const CQelString& name) : CHtmlStringProperty(id, name) {}

CHtmlImageNameProperty::~CHtmlImageNameProperty() = default;

void CHtmlImageNameProperty::resolve(std::vector<CBitmapReference*>& list, CHtmlDocResolver* resolver)
{
    // A failed load leaves the bitmap null, so a later pass asks again.
    if (!m_bitmap && resolver)
        m_bitmap = resolver->resolveBitmap(text);
    // The list gets an uncounted pointer, good only while this property holds the bitmap.
    list.push_back(m_bitmap.get());
}

CDefaultDocResolver::CDefaultDocResolver(CCanvasCreator* creator) : m_creator(creator)
{
    if (m_creator)
        m_creator->incRef();
}

CDefaultDocResolver::~CDefaultDocResolver()
{
    if (m_creator)
        m_creator->decRef();
}

CBitmapReference* CDefaultDocResolver::resolveBitmap(const CQelString& name)
{
    // Only content the mounted file system serves: through an image a page
    // reaches neither disk paths (marked with U+00A7) nor names outside the
    // archives.
    if (!m_creator || name.isEmpty() || !fileExists(name))
        return nullptr;
    CResourceController* controller = getResourceControllerFor(m_creator);
    return controller ? controller->getBitmap(kPlainImageMode, name, CQelString(), true) : nullptr;
}

qel_refptr<CHtmlTag> parseScreenPage(const CQelString& text)
{
    qel_refptr<CHtmlParser> parser = new CHtmlParser();
    qel_refptr<CHtmlTag> root = parser->parse(text);
    // The parser had no resolver, so font names in the tree stay as written. This resolver can go
    // on return, because the properties hold their bitmaps themselves.
    qel_refptr<CDefaultDocResolver> resolver = new CDefaultDocResolver(getGLResourceController()->getCreator());
    root->resolve(CQelString(), resolver.get());
    return root;
}
