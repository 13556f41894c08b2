// The graphic models of the curve editor: the key points of one animation
// shown as elements of the graphic editor, time to the right.
//
// QelAnimationGraphicModel shows one float component of each key (mode 0 a
// float curve, 1 a bool or int curve kept as float, 3 the first and 4 the
// second component of a CVector2 curve); QelAnimationGraphicModelColor shows
// the keys of a colour curve on the time axis only. The key list is kept in
// time order: every command ends with notifyChanged, which sorts it.
//
// Edits are recorded in the undo document the panel attaches while a command
// or a drag runs (a key's time and value, a key added or removed), so one
// drag is one undo step. A key without the shown component (a key of
// another kind) is left alone: it reads as 0 and keeps its value.
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "graphic-editor/GraphicModel.h"

class CAniPoint;
class CAnimation;
class CAnimationClass;
class CAnimationDataPoints;
class CUndoDocument;

namespace qel_curve {
// The float components of a key's value (1 to 4); 0 for a key without a
// float value.
int readKey(CAniPoint* key, CVector4& value);
// Writes the components the key has; false when it has none.
bool writeKey(CAniPoint* key, const CVector4& value);
// Component `index` of a key's value; false when the key has no such one.
bool keyComponent(CAniPoint* key, int index, float& out);
// The key list of an animation, null when it has none.
CAnimationDataPoints* keyList(CAnimation* animation);
} // namespace qel_curve

// The keys of one animation of an animated value as graphic elements.
class QelAnimationKeysModel : public QelGraphicModel {
public:
    QelAnimationKeysModel();
    ~QelAnimationKeysModel() override;

    CUndoDocument* getUndoDocument() override { return m_undoDocument.get(); }
    CVector2 getOrigin() override { return CVector2(0.0f, 0.0f); }
    int getElementCount() override;
    // Sorts the keys by time.
    void notifyChanged() override;
    QelElement* getElement(int index) override;
    // The order follows the times.
    void setElementAt(int /*index*/, QelElement* /*element*/) override {}
    void removeElement(QelElement* element) override;
    void addElement(QelElement* element) override;
    bool isDegenerate(QelElement* /*element*/) override { return false; }
    void setElementRect(QelElement* element, const CRect& rect) override;
    // 3 pixels around the element's position.
    CRect getHitRect(QelElement* element, const CVector2& px) override;
    // A new key of the animated value's kind at time 0, appended.
    QelElement* createElement(int kind) override;

    CUndoDocument* getUndoDocumentField() const { return m_undoDocument.get(); }
    void setUndoDocument(CUndoDocument* document);
    CAnimationClass* getAnimatedValue() const { return m_animatedValue.get(); }
    void setAnimatedValue(CAnimationClass* value);
    CAnimation* getAnimation() const { return m_animation.get(); }
    void setAnimation(CAnimation* animation);

protected:
    CAnimationDataPoints* keys() const;
    // The key behind an element handle of this model, null for another one.
    static CAniPoint* key(QelElement* element);
    // Records the key's time and value for undo (once per undo step).
    void recordKey(CAniPoint* key);

private:
    qel_refptr<CUndoDocument> m_undoDocument;
    qel_refptr<CAnimationClass> m_animatedValue;
    qel_refptr<CAnimation> m_animation;
};

class QelAnimationGraphicModel : public QelAnimationKeysModel {
public:
    CQelString getClassName() override;

    // 20 seconds wide, values 0 to 4.
    CRect getBounds() override { return CRect(0.0f, 0.0f, 20.0f, 4.0f); }
    // Time and shown component; the key is moved to its place in time.
    void setElementPosition(QelElement* element, const CVector2& position, int flag) override;
    CVector2 getElementPosition(QelElement* element) override;
    // The position as a rectangle of no size.
    CRect getElementRect(QelElement* element) override;
    // The 2D affine part applied to (time, shown component), the time then
    // kept between the neighbours.
    void transformElement(QelElement* element, const CMatrix& matrix) override;

    int getMode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }
    // The component a mode shows: 1 in mode 4, else 0.
    int shownComponent() const { return m_mode == 4 ? 1 : 0; }

private:
    int32_t m_mode = 0;
};

class QelAnimationGraphicModelColor : public QelAnimationKeysModel {
public:
    CQelString getClassName() override;

    CRect getBounds() override { return CRect(0.0f, 0.0f, 20.0f, 1.0f); }
    // Only the time.
    void setElementPosition(QelElement* element, const CVector2& position, int flag) override;
    CVector2 getElementPosition(QelElement* element) override;
    // A tall bar at the key's time.
    CRect getElementRect(QelElement* element) override;
    void transformElement(QelElement* element, const CMatrix& matrix) override;
};
