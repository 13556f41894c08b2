/*
 * Supplies the default searches that work on any model through its virtual count, element and
 * rectangle calls, and the sub-model that presents parts of a parent model as elements. A search
 * given a null element walks the elements and calls itself for each, so an override for a single
 * element also serves the full walk. Results are appended to the caller's list, which is not
 * cleared first. The sub-model stores owners but no parts: it asks the parent for part counts on
 * each lookup and turns a running index into an owner and a local index. Edits and geometry
 * questions go to the parent.
 */
#include "graphic-editor/GraphicModel.h"

#include <cmath>

#include "graphic-editor/Selection.h"

namespace {

// All four borders count as inside, so a rectangle of zero width still holds the points on its
// line.
bool insideRect(const CVector2& p, const CRect& r)
{
    return p.x >= r.m_min.x && p.x <= r.m_max.x && p.y >= r.m_min.y && p.y <= r.m_max.y;
}

// Rectangles that share only a border touch.
bool touches(const CRect& a, const CRect& r)
{
    // Tests for a gap on either axis and negates it. With a spanning 0..10 and r spanning 10..20
    // in x, 10 < 10 is false, so there is no gap.
    return !(a.m_max.x < r.m_min.x || a.m_max.y < r.m_min.y || a.m_min.x > r.m_max.x || a.m_min.y > r.m_max.y);
}

// Boxes that only touch do not overlap.
bool overlaps(const CBox& a, const CBox& b)
{
    // The strict comparisons reject shared faces: 0..10 against 10..20 fails at 10 > 10. A box
    // with no thickness still overlaps when it lies strictly between the other's faces.
    return a.m_min.x < b.m_max.x && a.m_max.x > b.m_min.x && a.m_min.y < b.m_max.y && a.m_max.y > b.m_min.y &&
           a.m_min.z < b.m_max.z && a.m_max.z > b.m_min.z;
}

} // namespace

// ---------------------------------------------------------------------------
CQelString QelSelectionInterface::getClassName()
{
    return CQelString(u"QelSelectionInterface");
}

void QelSelectionInterface::selectList(const QelElementList& list)
{
    for (QelElement* element : list)
        select(element, true);
}

void QelSelectionInterface::toggleList(const QelElementList& list)
{
    // The state is asked afresh at each step, so an element listed twice flips twice and ends as
    // it began.
    for (QelElement* element : list)
        select(element, !isSelected(element));
}

QelElementList QelSelectionInterface::elements()
{
    // The pointers from begin() and end() last only until the next change; a copy lets callers
    // change the selection while they walk the list. The copy does not keep the elements alive.
    return QelElementList(begin(), end());
}

// ---------------------------------------------------------------------------
QelGraphicModel::~QelGraphicModel() = default;

CQelString QelGraphicModel::getClassName()
{
    return CQelString(u"QelGraphicModel");
}

int QelGraphicModel::findHelpLine(const CVector2& p, float tolerance)
{
    const int count = getHelpLineCount();
    for (int i = 0; i < count; ++i) {
        const QelHelpLine line = getHelpLine(i);
        // Signed distance from the line, scaled by the length of the normal, so the tolerance is
        // in model units only for a unit normal. Normal (0, 1) through (0, 50) with p (10, 52)
        // gives 52 - 50 = 2, a hit at tolerance 3. The lowest index within tolerance wins, even if
        // a later line is nearer.
        const float d = line.normal.x * p.x + line.normal.y * p.y -
                        (line.normal.x * line.point.x + line.normal.y * line.point.y);
        if (std::fabs(d) <= tolerance)
            return i;
    }
    return -1;
}

int QelGraphicModel::indexOfElement(QelElement* element)
{
    const int count = getElementCount();
    for (int i = 0; i < count; ++i) {
        if (getElement(i) == element)
            return i;
    }
    return -1;
}

void QelGraphicModel::hitTest(QelElement* element, int kind, const CVector2& p, QelElementList& out, int reserved,
                              const CVector2& px)
{
    if (!element) {
        for (int n = getElementCount() - 1; n >= 0; --n) {
            // The null check matters for more than the slot: a null child passed on would start
            // the whole walk again and never end.
            if (QelElement* child = getElement(n))
                hitTest(child, kind, p, out, reserved, px);
        }
        return;
    }
    if (kind != 0) {
        for (int i = getPartCount(element, kind) - 1; i >= 0; --i) {
            QelElement* part = getPart(element, kind, i);
            if (part && insideRect(p, getHitRect(part, px)))
                out.push_back(part);
        }
        return;
    }
    // The hit rectangle is used, not the plain one, so that thin elements can be picked with a
    // pointer.
    if (insideRect(p, getHitRect(element, px)))
        out.push_back(element);
}

// Uses the plain rectangle without the pixel margin of hitTest; a line of zero width is still
// found because touching borders count. The matrix is only handed on here, for overrides to use.
void QelGraphicModel::collectInRect(QelElement* element, int kind, const CRect& r, const CMatrix& matrix,
                                    QelElementList& out)
{
    if (!element) {
        for (int n = getElementCount() - 1; n >= 0; --n) {
            if (QelElement* child = getElement(n))
                collectInRect(child, kind, r, matrix, out);
        }
        return;
    }
    if (kind != 0) {
        for (int i = getPartCount(element, kind) - 1; i >= 0; --i) {
            QelElement* part = getPart(element, kind, i);
            if (part && touches(getElementRect(part), r))
                out.push_back(part);
        }
        return;
    }
    if (touches(getElementRect(element), r))
        out.push_back(element);
}

CVector2 QelGraphicModel::getElementCenter(QelElement* element)
{
    const CRect r = getElementRect(element);
    return CVector2((r.m_min.x + r.m_max.x) * 0.5f, (r.m_min.y + r.m_max.y) * 0.5f);
}

bool QelGraphicModel::isDegenerate(QelElement* element)
{
    const CRect r = getElementRect(element);
    const float dx = r.m_max.x - r.m_min.x;
    const float dy = r.m_max.y - r.m_min.y;
    return std::sqrt(dx * dx + dy * dy) < 0.00001f;
}

// Each axis is judged alone, so a horizontal line gains height but keeps its length. With px.y =
// 0.5, a line at y = 10 becomes 8..12, which stays 4 pixels each way at any zoom.
CRect QelGraphicModel::getHitRect(QelElement* element, const CVector2& px)
{
    CRect r = getElementRect(element);
    if (r.m_max.x - r.m_min.x < 0.001f) {
        r.m_min.x -= 4.0f * px.x;
        r.m_max.x += 4.0f * px.x;
    }
    if (r.m_max.y - r.m_min.y < 0.001f) {
        r.m_min.y -= 4.0f * px.y;
        r.m_max.y += 4.0f * px.y;
    }
    return r;
}

// Writes the offsets into the fourth column and leaves the other entries as the default
// constructor set them. Going through transformElement means a model has to implement only that
// one edit.
void QelGraphicModel::translateElement(QelElement* element, const CVector2& delta)
{
    CMatrix m;
    m.set(0, 3, delta.x);
    m.set(1, 3, delta.y);
    transformElement(element, m);
}

void QelGraphicModel::collectInBox(QelElement* element, int kind, const CBox& box, QelElementList& out)
{
    if (!element) {
        const int count = getElementCount();
        for (int n = 0; n < count; ++n) {
            if (QelElement* child = getElement(n))
                collectInBox(child, kind, box, out);
        }
        return;
    }
    // The element's own box decides for its parts too: once it overlaps, the parts of the kind are
    // added without a test of their own.
    if (!overlaps(getElementBox(element), box))
        return;
    if (kind != 0) {
        const int count = getPartCount(element, kind);
        for (int i = 0; i < count; ++i) {
            if (QelElement* part = getPart(element, kind, i))
                out.push_back(part);
        }
        return;
    }
    out.push_back(element);
}

int QelGraphicModel::indexOfPart(QelElement* element, int kind, QelElement* part)
{
    const int count = getPartCount(element, kind);
    for (int i = 0; i < count; ++i) {
        if (getPart(element, kind, i) == part)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------
CQelString QelGraphicNullModel::getClassName()
{
    return CQelString(u"QelGraphicNullModel");
}

// ---------------------------------------------------------------------------
QelSubGraphicModel::QelSubGraphicModel(QelGraphicModel* parent, int kind, QelSelectionInterface* parentSelection)
    : m_kind(kind), m_parent(parent)
{
    if (parentSelection) {
        for (QelElement* owner : parentSelection->elements())
            m_owners.emplace_back(owner);
    }
    setSelection(new QelDefaultSelectionInterface());
}

QelSubGraphicModel::~QelSubGraphicModel() = default;

QelElement* QelSubGraphicModel::getOwner(int index) const
{
    if (index < 0 || index >= getOwnerCount())
        return nullptr;
    return m_owners[static_cast<size_t>(index)].get();
}

// Walks the owners while base adds up the parts passed so far. With 3, 0 and 2 parts, index 3
// skips the first owner (base 3) and the empty second, and lands in the third as local index 0;
// index 5 yields null. Counts are read on each call, so adding or removing parts renumbers those
// behind them.
QelElement* QelSubGraphicModel::ownerOf(int index, int& base)
{
    base = 0;
    if (index < 0)
        return nullptr;
    for (const auto& owner : m_owners) {
        const int count = m_parent->getPartCount(owner.get(), m_kind);
        if (count > 0 && index < base + count)
            return owner.get();
        if (count > 0)
            base += count;
    }
    return nullptr;
}

CRect QelSubGraphicModel::getBounds()
{
    return m_parent->getBounds();
}

CRect QelSubGraphicModel::getScrollBounds()
{
    return m_parent->getScrollBounds();
}

CVector2 QelSubGraphicModel::getOrigin()
{
    return m_parent->getOrigin();
}

int QelSubGraphicModel::getElementCount()
{
    int total = 0;
    for (const auto& owner : m_owners) {
        const int count = m_parent->getPartCount(owner.get(), m_kind);
        if (count > 0)
            total += count;
    }
    return total;
}

int QelSubGraphicModel::getHelpLineCount()
{
    return m_parent->getHelpLineCount();
}

QelHelpLine QelSubGraphicModel::getHelpLine(int index)
{
    return m_parent->getHelpLine(index);
}

void QelSubGraphicModel::moveHelpLine(int index, const QelHelpLine& line)
{
    m_parent->moveHelpLine(index, line);
}

void QelSubGraphicModel::addHelpLine(const QelHelpLine& line)
{
    m_parent->addHelpLine(line);
}

void QelSubGraphicModel::removeHelpLine(int index)
{
    m_parent->removeHelpLine(index);
}

QelElement* QelSubGraphicModel::getElement(int index)
{
    int base = 0;
    QelElement* owner = ownerOf(index, base);
    // Subtracting base turns the running index into the owner's local part index; setElementAt
    // does the same.
    return owner ? m_parent->getPart(owner, m_kind, index - base) : nullptr;
}

QelElement* QelSubGraphicModel::getElementOwner(int index)
{
    int base = 0;
    return ownerOf(index, base);
}

// Returns a valid index unchanged and -1 otherwise, unlike the base class, which answers 0 for
// everything.
int QelSubGraphicModel::checkIndex(int index)
{
    int base = 0;
    return ownerOf(index, base) ? index : -1;
}

void QelSubGraphicModel::setElementAt(int index, QelElement* element)
{
    int base = 0;
    if (QelElement* owner = ownerOf(index, base))
        m_parent->setPart(owner, m_kind, index - base, element);
}

// The reverse of ownerOf, and it must add up counts the same way: with 3, 0 and 2 parts, the last
// owner's second part is 3 + 1 = 4. A part held by two owners reports the first.
int QelSubGraphicModel::indexOfElement(QelElement* element)
{
    int base = 0;
    for (const auto& owner : m_owners) {
        const int index = m_parent->indexOfPart(owner.get(), m_kind, element);
        if (index != -1)
            return base + index;
        const int count = m_parent->getPartCount(owner.get(), m_kind);
        if (count > 0)
            base += count;
    }
    return -1;
}

// The handle does not tell which owner holds it, so each owner is asked to remove it. The owner
// list stays as it is.
void QelSubGraphicModel::removeElement(QelElement* element)
{
    for (const auto& owner : m_owners)
        m_parent->removePart(owner.get(), m_kind, element);
}

// For a null element the sub-model's own kind replaces the argument. Hits come owner after owner
// in the order of the snapshot, so the parent's topmost-first order holds only within one owner.
void QelSubGraphicModel::hitTest(QelElement* element, int kind, const CVector2& p, QelElementList& out, int reserved,
                                 const CVector2& px)
{
    if (element) {
        m_parent->hitTest(element, kind, p, out, reserved, px);
        return;
    }
    for (const auto& owner : m_owners)
        m_parent->hitTest(owner.get(), m_kind, p, out, reserved, px);
}

void QelSubGraphicModel::collectInRect(QelElement* element, int kind, const CRect& r, const CMatrix& matrix,
                                       QelElementList& out)
{
    if (element) {
        m_parent->collectInRect(element, kind, r, matrix, out);
        return;
    }
    // As in hitTest, a full walk searches the parts of the stored kind, whatever kind was passed.
    for (const auto& owner : m_owners)
        m_parent->collectInRect(owner.get(), m_kind, r, matrix, out);
}

// Part handles are the parent's own, so this and the following calls need no index translation.
void QelSubGraphicModel::setElementPosition(QelElement* element, const CVector2& position, int flag)
{
    m_parent->setElementPosition(element, position, flag);
}

CVector2 QelSubGraphicModel::getElementPosition(QelElement* element)
{
    return m_parent->getElementPosition(element);
}

CRect QelSubGraphicModel::getElementRect(QelElement* element)
{
    return m_parent->getElementRect(element);
}

bool QelSubGraphicModel::isDegenerate(QelElement* element)
{
    return m_parent->isDegenerate(element);
}

void QelSubGraphicModel::setElementRect(QelElement* element, const CRect& rect)
{
    m_parent->setElementRect(element, rect);
}

// Forwarded rather than inherited, so a parent with its own pick margin gives the same one here.
CRect QelSubGraphicModel::getHitRect(QelElement* element, const CVector2& px)
{
    return m_parent->getHitRect(element, px);
}

void QelSubGraphicModel::transformElement(QelElement* element, const CMatrix& matrix)
{
    m_parent->transformElement(element, matrix);
}

void QelSubGraphicModel::elementHook(QelElement* element, int value)
{
    m_parent->elementHook(element, value);
}

CVector3 QelSubGraphicModel::getElementPosition3D(QelElement* element)
{
    return m_parent->getElementPosition3D(element);
}

CBox QelSubGraphicModel::getElementBox(QelElement* element)
{
    return m_parent->getElementBox(element);
}

// Uses the kind it is given, not the stored one, so callers can ask for parts of a part or of
// another kind.
int QelSubGraphicModel::getPartCount(QelElement* element, int kind)
{
    return m_parent->getPartCount(element, kind);
}

QelElement* QelSubGraphicModel::getPart(QelElement* element, int kind, int index)
{
    return m_parent->getPart(element, kind, index);
}

void QelSubGraphicModel::setPart(QelElement* element, int kind, int index, QelElement* part)
{
    m_parent->setPart(element, kind, index, part);
}

int QelSubGraphicModel::indexOfPart(QelElement* element, int kind, QelElement* part)
{
    return m_parent->indexOfPart(element, kind, part);
}

void QelSubGraphicModel::partOperation1(QelElement* element, int kind, QelElement* part)
{
    m_parent->partOperation1(element, kind, part);
}

void QelSubGraphicModel::removePart(QelElement* element, int kind, QelElement* part)
{
    m_parent->removePart(element, kind, part);
}

int QelSubGraphicModel::partOperation2(QelElement* element, int kind, int value)
{
    return m_parent->partOperation2(element, kind, value);
}

int QelSubGraphicModel::partOperation3(QelElement* element)
{
    return m_parent->partOperation3(element);
}
