// The drawing objects of dynamic materials: kind 0 a group that holds child
// objects, kind 1 a text in its rectangle. An object may sit in several
// groups; a change that affects the drawing (a new text) is reported up
// through every parent to the material each bound root belongs to, which
// repaints at its next frame. Adding a child reports nothing.
//
// Trees stay trees of finite depth: a child that already holds the group
// (or is the group) is refused, so painting and reporting always end. Both
// walks use their own stacks, so deep trees do not exhaust the call stack.
// Main thread only.
#pragma once

#include <set>
#include <vector>

#include "core/RefPtr.h"
#include "math/Box.h"
#include "server/NetInterfaces.h"

class CQelCanvas;

namespace QelGame {

class LocalDynamicMaterial;

class LocalSimpleGraphicObject : public NetSimpleGraphicObject {
public:
    enum Kind : int32_t { kGroup = 0, kText = 1 };

    explicit LocalSimpleGraphicObject(int32_t kind) : m_kind(kind) {}
    ~LocalSimpleGraphicObject() override;
    CQelString getClassName() override { return CQelString(u"LocalSimpleGraphicObject"); }

    // ---- NetSimpleGraphicObject
    // Held; refused for none, another kind of object, the object itself or
    // one of its ancestors, and a child already held.
    void addChild(NetSimpleGraphicObject* child) override;
    // A different text reports a change; the same text nothing.
    void setText(const CQelString& text) override;
    void setRect(const CRect& rect) override;

    // The child goes (its reference is dropped); false for a non-child.
    bool removeChild(LocalSimpleGraphicObject* child);
    int getChildCount() const { return static_cast<int>(m_children.size()); }
    // None out of range.
    LocalSimpleGraphicObject* getChild(int index) const;
    const std::set<LocalSimpleGraphicObject*>& getParents() const { return m_parents; }
    // Whether the object is this one or lies below it.
    bool holds(const LocalSimpleGraphicObject* object) const;

    // The material this object is the root of (not held).
    void setMaterial(LocalDynamicMaterial* material) { m_material = material; }
    LocalDynamicMaterial* getMaterial() const { return m_material; }
    // Marks the materials of every root above (and of this object).
    void notifyChanged();
    // Paints the object and everything below it.
    void paint(CQelCanvas* canvas);

    int32_t getKind() const { return m_kind; }
    const CQelString& getText() const { return m_text; }
    const CRect& getRect() const { return m_rect; }

private:
    void paintSelf(CQelCanvas* canvas);

    int32_t m_kind;
    CQelString m_text;
    CRect m_rect{0, 0, 0, 0};
    std::vector<qel_refptr<LocalSimpleGraphicObject>> m_children;
    std::set<LocalSimpleGraphicObject*> m_parents;
    LocalDynamicMaterial* m_material = nullptr;
};

} // namespace QelGame
