#include "graphic/LocalSimpleGraphicObject.h"

#include <algorithm>

#include "canvas/Canvas.h"
#include "graphic/LocalDynamicMaterial.h"

namespace QelGame {

LocalSimpleGraphicObject::~LocalSimpleGraphicObject()
{
    // The parents hold this object, so none is left when it goes; the
    // children forget it. A child whose last reference this was hands its
    // own children to the same list before it goes, so a deep tree ends
    // without a chain of nested destructors.
    std::vector<qel_refptr<LocalSimpleGraphicObject>> pending = std::move(m_children);
    m_children.clear();
    for (const qel_refptr<LocalSimpleGraphicObject>& child : pending)
        child->m_parents.erase(this);
    while (!pending.empty()) {
        qel_refptr<LocalSimpleGraphicObject> child = std::move(pending.back());
        pending.pop_back();
        if (child->getRefCount() != 1)
            continue;
        for (qel_refptr<LocalSimpleGraphicObject>& grandchild : child->m_children) {
            grandchild->m_parents.erase(child.get());
            pending.push_back(std::move(grandchild));
        }
        child->m_children.clear();
    }
}

bool LocalSimpleGraphicObject::holds(const LocalSimpleGraphicObject* object) const
{
    std::vector<const LocalSimpleGraphicObject*> open{this};
    std::set<const LocalSimpleGraphicObject*> seen;
    while (!open.empty()) {
        const LocalSimpleGraphicObject* at = open.back();
        open.pop_back();
        if (at == object)
            return true;
        if (!seen.insert(at).second)
            continue;
        for (const qel_refptr<LocalSimpleGraphicObject>& child : at->m_children)
            open.push_back(child.get());
    }
    return false;
}

void LocalSimpleGraphicObject::addChild(NetSimpleGraphicObject* net)
{
    auto* child = dynamic_cast<LocalSimpleGraphicObject*>(net);
    if (!child || child->holds(this) || child->m_parents.count(this))
        return;
    m_children.emplace_back(child);
    child->m_parents.insert(this);
}

bool LocalSimpleGraphicObject::removeChild(LocalSimpleGraphicObject* child)
{
    auto at = std::find_if(m_children.begin(), m_children.end(),
                           [&](const qel_refptr<LocalSimpleGraphicObject>& c) { return c.get() == child; });
    if (at == m_children.end())
        return false;
    qel_refptr<LocalSimpleGraphicObject> hold = *at;
    m_children.erase(at);
    child->m_parents.erase(this);
    notifyChanged();
    return true;
}

LocalSimpleGraphicObject* LocalSimpleGraphicObject::getChild(int index) const
{
    return index >= 0 && index < getChildCount() ? m_children[size_t(index)].get() : nullptr;
}

void LocalSimpleGraphicObject::setText(const CQelString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    notifyChanged();
}

void LocalSimpleGraphicObject::setRect(const CRect& rect) { m_rect = rect; }

void LocalSimpleGraphicObject::notifyChanged()
{
    std::vector<LocalSimpleGraphicObject*> open{this};
    std::set<LocalSimpleGraphicObject*> seen;
    while (!open.empty()) {
        LocalSimpleGraphicObject* at = open.back();
        open.pop_back();
        if (!seen.insert(at).second)
            continue;
        if (at->m_material)
            at->m_material->markChanged();
        open.insert(open.end(), at->m_parents.begin(), at->m_parents.end());
    }
}

void LocalSimpleGraphicObject::paint(CQelCanvas* canvas)
{
    if (!canvas)
        return;
    // Depth first, children in their order.
    std::vector<LocalSimpleGraphicObject*> open{this};
    while (!open.empty()) {
        LocalSimpleGraphicObject* at = open.back();
        open.pop_back();
        at->paintSelf(canvas);
        for (auto child = at->m_children.rbegin(); child != at->m_children.rend(); ++child)
            open.push_back(child->get());
    }
}

void LocalSimpleGraphicObject::paintSelf(CQelCanvas* canvas)
{
    if (m_kind == kText && !m_text.isEmpty())
        canvas->TextOutXY(m_rect.m_min.x, m_rect.m_min.y, m_text);
}

} // namespace QelGame
