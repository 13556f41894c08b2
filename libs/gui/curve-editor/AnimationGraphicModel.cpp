/*
 * Presents the keys of one animation as elements with a position, time on x and a value component
 * on y, and files undo commands for their edits. The key list is looked up again through keys()
 * whenever it is needed; without an animation, or with data of another kind, there are no
 * elements. Moving a key records its old state first, then changes it, then lets the list adjust
 * it, whereas adding and removing file their command after the list has changed. The colour
 * variant edits the time alone.
 */
#include "curve-editor/AnimationGraphicModel.h"

#include <utility>

#include "animation/AniPoint.h"
#include "animation/Animation.h"
#include "animation/AnimationData.h"
#include "undo/UndoControl.h"

namespace qel_curve {

// Tries the value types in turn and answers the number of components, 1 to 4, with the rest of
// value set to 0. A result of 0 means a null key or one of another type, and value is then
// untouched.
int readKey(CAniPoint* key, CVector4& value)
{
    if (auto* p = dynamic_cast<CAniValuePoint<float>*>(key)) {
        value = CVector4(p->Value, 0, 0, 0);
        return 1;
    }
    if (auto* p = dynamic_cast<CAniValuePoint<CVector2>*>(key)) {
        value = CVector4(p->Value.x, p->Value.y, 0, 0);
        return 2;
    }
    if (auto* p = dynamic_cast<CAniValuePoint<CVector3>*>(key)) {
        value = CVector4(p->Value.x, p->Value.y, p->Value.z, 0);
        return 3;
    }
    if (auto* p = dynamic_cast<CAniValuePoint<CVector4>*>(key)) {
        value = p->Value;
        return 4;
    }
    return 0;
}

// Components the key's type lacks are dropped: (1, 2, 3, 4) written to a CVector2 key stores (1,
// 2).
bool writeKey(CAniPoint* key, const CVector4& value)
{
    if (auto* p = dynamic_cast<CAniValuePoint<float>*>(key)) {
        p->Value = value.x;
        return true;
    }
    if (auto* p = dynamic_cast<CAniValuePoint<CVector2>*>(key)) {
        p->Value = CVector2(value.x, value.y);
        return true;
    }
    if (auto* p = dynamic_cast<CAniValuePoint<CVector3>*>(key)) {
        p->Value = CVector3(value.x, value.y, value.z);
        return true;
    }
    if (auto* p = dynamic_cast<CAniValuePoint<CVector4>*>(key)) {
        p->Value = value;
        return true;
    }
    return false;
}

bool keyComponent(CAniPoint* key, int index, float& out)
{
    CVector4 v;
    const int n = readKey(key, v);
    // A CVector2 key has only the indices 0 and 1; for any other index out keeps the caller's
    // value.
    if (index < 0 || index >= n)
        return false;
    out = index == 0 ? v.x : index == 1 ? v.y : index == 2 ? v.z : v.w;
    return true;
}

CAnimationDataPoints* keyList(CAnimation* animation)
{
    return animation ? dynamic_cast<CAnimationDataPoints*>(animation->getData()) : nullptr;
}

} // namespace qel_curve

namespace {

// A key's time and value before an edit; undo and redo swap them with the
// key's present ones and put the list back in time order.
class KeyStateCommand : public CUndoCommand {
public:
    // Captures the state on construction, so it has to be created before the key is edited.
    KeyStateCommand(CAnimationDataPoints* keys, CAniPoint* key) : m_keys(keys), m_key(key), m_time(key->Time)
    {
        qel_curve::readKey(key, m_value);
    }
    void undo() override { swap(); }
    void redo() override { swap(); }
    const void* getWatchedAddress() override { return m_key.get(); }

private:
    // Exchanges the stored and present states, which is why undo and redo can share it: with 1
    // stored and the key at 2, undo sets 1 and stores 2, and redo sets 2 again. For a key type
    // readKey does not know, only the time is exchanged.
    void swap()
    {
        CVector4 present;
        qel_curve::readKey(m_key.get(), present);
        const double time = m_key->Time;
        m_key->Time = m_time;
        qel_curve::writeKey(m_key.get(), m_value);
        m_time = time;
        m_value = present;
        // The exchanged time can put the key on the other side of its neighbours.
        m_keys->sortPoints();
    }

    qel_refptr<CAnimationDataPoints> m_keys;
    qel_refptr<CAniPoint> m_key;
    double m_time;
    CVector4 m_value;
};

// A key added to or removed from the list.
class KeyListCommand : public CUndoCommand {
public:
    KeyListCommand(CAnimationDataPoints* keys, CAniPoint* key, bool added) : m_keys(keys), m_key(key), m_added(added)
    {
    }
    void undo() override { apply(!m_added); }
    void redo() override { apply(m_added); }

private:
    void apply(bool add)
    {
        if (add) {
            // Keeps a key that is already in the list from being added twice.
            if (m_keys->indexOfPoint(m_key.get()) < 0)
                m_keys->addPoint(m_key.get());
            m_keys->sortPoints();
        } else {
            m_keys->removePoint(m_key.get());
        }
    }

    qel_refptr<CAnimationDataPoints> m_keys;
    // Keeps a removed key alive, so undo puts the same object back.
    qel_refptr<CAniPoint> m_key;
    bool m_added;
};

void fileCommand(CUndoCommand* command)
{
    // This reference lets the command be freed on return if the undo control does not keep it.
    qel_refptr<CUndoCommand> held(command);
    CUndoControl::getCurrent()->addCommand(command);
}

bool recording()
{
    CUndoControl* undo = CUndoControl::peekCurrent();
    return undo && undo->getDocument();
}

} // namespace

// ---------------------------------------------------------------------------

QelAnimationKeysModel::QelAnimationKeysModel() = default;
QelAnimationKeysModel::~QelAnimationKeysModel() = default;

void QelAnimationKeysModel::setUndoDocument(CUndoDocument* document)
{
    m_undoDocument = document;
}

void QelAnimationKeysModel::setAnimatedValue(CAnimationClass* value)
{
    m_animatedValue = value;
}

void QelAnimationKeysModel::setAnimation(CAnimation* animation)
{
    m_animation = animation;
}

CAnimationDataPoints* QelAnimationKeysModel::keys() const
{
    return qel_curve::keyList(m_animation.get());
}

CAniPoint* QelAnimationKeysModel::key(QelElement* element)
{
    // Answers null for a null element and for an element that is not a key; the callers test for
    // both this way.
    return dynamic_cast<CAniPoint*>(element);
}

// Must be called before the change, as the command reads the key's state when it is built. Without
// a key list, an open undo document or permission for this key, the edit goes ahead unrecorded.
void QelAnimationKeysModel::recordKey(CAniPoint* key)
{
    CAnimationDataPoints* list = keys();
    if (!key || !list || !recording())
        return;
    CUndoControl* undo = CUndoControl::getCurrent();
    if (!undo->isRecordingSuppressed(key))
        fileCommand(new KeyStateCommand(list, key));
}

int QelAnimationKeysModel::getElementCount()
{
    CAnimationDataPoints* list = keys();
    return list ? list->getPointCount() : 0;
}

void QelAnimationKeysModel::notifyChanged()
{
    if (CAnimationDataPoints* list = keys())
        list->sortPoints();
}

QelElement* QelAnimationKeysModel::getElement(int index)
{
    CAnimationDataPoints* list = keys();
    if (!list || index < 0 || index >= list->getPointCount())
        return nullptr;
    return list->getPoint(index);
}

void QelAnimationKeysModel::removeElement(QelElement* element)
{
    CAnimationDataPoints* list = keys();
    CAniPoint* k = key(element);
    // A key from another list is ignored, so no command is filed for a removal that did not
    // happen.
    if (!list || !k || list->indexOfPoint(k) < 0)
        return;
    // The list may hold the last reference, and the key is still needed for the command after its
    // removal.
    qel_refptr<CAniPoint> held(k);
    list->removePoint(k);
    if (recording())
        fileCommand(new KeyListCommand(list, k, false));
}

void QelAnimationKeysModel::addElement(QelElement* element)
{
    CAnimationDataPoints* list = keys();
    CAniPoint* k = key(element);
    if (!list || !k)
        return;
    qel_refptr<CAniPoint> held(k);
    // The command is filed only when the list has accepted the key.
    if (list->addPoint(k) && recording())
        fileCommand(new KeyListCommand(list, k, true));
}

void QelAnimationKeysModel::setElementRect(QelElement* element, const CRect& rect)
{
    // Only the centre counts: a rectangle with x from 2 to 4 moves the key to time 3, and its size
    // is ignored.
    setElementPosition(element, CVector2((rect.m_min.x + rect.m_max.x) * 0.5f, (rect.m_min.y + rect.m_max.y) * 0.5f),
                       0);
}

CRect QelAnimationKeysModel::getHitRect(QelElement* element, const CVector2& px)
{
    const CVector2 p = getElementPosition(element);
    // Reaches three times px to each side of the position: with px.x at 0.01, a key at time 2 is
    // hit from 1.97 to 2.03.
    return CRect(p.x - 3 * px.x, p.y - 3 * px.y, p.x + 3 * px.x, p.y + 3 * px.y);
}

QelElement* QelAnimationKeysModel::createElement(int /*kind*/)
{
    if (!m_animatedValue || !keys())
        return nullptr;
    qel_refptr<CAniPoint> k(m_animatedValue->createPoint());
    if (!k)
        return nullptr;
    addElement(k.get());
    // A key the list refused (of another kind) goes with the holder.
    return keys()->indexOfPoint(k.get()) >= 0 ? k.get() : nullptr;
}

// ---------------------------------------------------------------------------

CQelString QelAnimationGraphicModel::getClassName()
{
    return CQelString(u"QelAnimationGraphicModel");
}

void QelAnimationGraphicModel::setElementPosition(QelElement* element, const CVector2& position, int /*flag*/)
{
    CAniPoint* k = key(element);
    CAnimationDataPoints* list = keys();
    if (!k)
        return;
    recordKey(k);
    k->Time = position.x;
    CVector4 v;
    const int n = qel_curve::readKey(k, v);
    // A key with too few components for the shown one takes the new time only.
    if (shownComponent() < n) {
        (shownComponent() == 0 ? v.x : v.y) = position.y;
        qel_curve::writeKey(k, v);
    }
    if (list)
        list->repositionPoint(k);
}

CVector2 QelAnimationGraphicModel::getElementPosition(QelElement* element)
{
    CAniPoint* k = key(element);
    if (!k)
        return CVector2();
    // Stays 0 when the key lacks the shown component.
    float y = 0.0f;
    qel_curve::keyComponent(k, shownComponent(), y);
    return CVector2(static_cast<float>(k->Time), y);
}

CRect QelAnimationGraphicModel::getElementRect(QelElement* element)
{
    const CVector2 p = getElementPosition(element);
    return CRect(p, p);
}

void QelAnimationGraphicModel::transformElement(QelElement* element, const CMatrix& m)
{
    CAniPoint* k = key(element);
    if (!k)
        return;
    // Read before the key changes, because both the new time and the new value depend on the old
    // time and the old value.
    const CVector2 p = getElementPosition(element);
    recordKey(k);
    k->Time = m.m[0] * p.x + m.m[1] * p.y + m.m[3];
    CVector4 v;
    const int n = qel_curve::readKey(k, v);
    if (shownComponent() < n) {
        (shownComponent() == 0 ? v.x : v.y) = m.m[4] * p.x + m.m[5] * p.y + m.m[7];
        qel_curve::writeKey(k, v);
    }
    if (CAnimationDataPoints* list = keys())
        list->clampPointTime(k);
}

// ---------------------------------------------------------------------------

CQelString QelAnimationGraphicModelColor::getClassName()
{
    return CQelString(u"QelAnimationGraphicModelColor");
}

void QelAnimationGraphicModelColor::setElementPosition(QelElement* element, const CVector2& position, int /*flag*/)
{
    CAniPoint* k = key(element);
    if (!k)
        return;
    recordKey(k);
    k->Time = position.x;
    if (CAnimationDataPoints* list = keys())
        list->repositionPoint(k);
}

CVector2 QelAnimationGraphicModelColor::getElementPosition(QelElement* element)
{
    CAniPoint* k = key(element);
    return k ? CVector2(static_cast<float>(k->Time), 0.0f) : CVector2();
}

CRect QelAnimationGraphicModelColor::getElementRect(QelElement* element)
{
    const float t = getElementPosition(element).x;
    // The key is a vertical line at its time, with no width and a fixed height around 0.
    return CRect(t, -512.0f, t, 512.0f);
}

void QelAnimationGraphicModelColor::transformElement(QelElement* element, const CMatrix& m)
{
    CAniPoint* k = key(element);
    if (!k)
        return;
    const float t = static_cast<float>(k->Time);
    recordKey(k);
    // The position's y is 0 in this model, so no m.m[1] term is needed: with m.m[0] = 2 and m.m[3]
    // = 1, time 3 becomes 7.
    k->Time = m.m[0] * t + m.m[3];
    if (CAnimationDataPoints* list = keys())
        list->clampPointTime(k);
}
