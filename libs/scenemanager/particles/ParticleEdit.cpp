// The undoable edits of particle descriptions, emitters and sub-emitters:
// member setters (watched assignment, then invalidation of the owner, also
// when the value was equal), the emitter's two lists and the sub-emitter's
// two references, and the deletion traversal.
#include "particles/ParticleDescription.h"

#include "undo/UndoControl.h"
#include "undo/Watched.h"

namespace {

// A member setter: the watched assignment (recorded when the value changes),
// then the owner's invalidation, also when the value was equal.
template <class Owner, class T>
void setAndInvalidate(Owner* owner, CWatchedValue<T>& member, const T& value)
{
    member.set(value);
    owner->invalidate(0);
}

// The list edits shared by the description and sub-emitter lists. add and
// insert refuse null and insert an index outside 0..count; the element's
// parent becomes the emitter (recorded).
template <class T>
bool addWatched(CEmitter* owner, CReferenceList<T>* list, T* element)
{
    if (!element)
        return false;
    list->pushBackWatched(element);
    element->setParentWatched(owner);
    owner->invalidate(0);
    return true;
}

template <class T>
bool insertWatched(CEmitter* owner, CReferenceList<T>* list, int index, T* element)
{
    if (!element || index < 0 || index > list->getCount())
        return false;
    list->insertAtWatched(index, element);
    element->setParentWatched(owner);
    owner->invalidate(0);
    return true;
}

template <class T>
bool removeWatched(CEmitter* owner, CReferenceList<T>* list, int index)
{
    if (index < 0 || index >= list->getCount())
        return false;
    list->deleteItemWatched(index);
    owner->invalidate(0);
    return true;
}

template <class T>
void removeValueWatched(CEmitter* owner, CReferenceList<T>* list, T* element)
{
    const int index = element ? list->indexOf(element) : -1;
    if (index >= 0)
        list->deleteItemWatched(index);
    owner->invalidate(0);
}

template <class T>
void clearListWatched(CEmitter* owner, CReferenceList<T>* list)
{
    owner->invalidate(0);
    list->clearWatched();
}

} // namespace

// ---------------------------------------------------------------------------
// member setters

void CParticleDescription::setOldestFirst(bool on) { setAndInvalidate(this, m_oldestFirst, on); }
void CParticleDescription::setParticleAngle(TParticleAngle angle) { setAndInvalidate(this, m_particleAngle, angle); }
void CParticleDescription::setKeepAligntoDirection(bool on) { setAndInvalidate(this, m_keepAligntoDirection, on); }

// NaN never equals, so it always counts as a change.
void CEmitter::setPreTime(double seconds) { setAndInvalidate(this, m_preTime, seconds); }
void CEmitter::setSprite(bool on) { setAndInvalidate(this, m_sprite, on); }
void CEmitter::setInLocalCoordinateSystem(bool on) { setAndInvalidate(this, m_inLocalCoordinateSystem, on); }
void CEmitter::setCombiner(TParticleCombineMode mode) { setAndInvalidate(this, m_combiner, mode); }

// ---------------------------------------------------------------------------
// lists

bool CEmitter::addParticleDescription(CParticleDescription* d) { return addWatched(this, &m_descriptions, d); }
bool CEmitter::insertParticleDescription(int index, CParticleDescription* d)
{
    return insertWatched(this, &m_descriptions, index, d);
}
bool CEmitter::removeParticleDescription(int index) { return removeWatched(this, &m_descriptions, index); }
void CEmitter::removeParticleDescription(CParticleDescription* d) { removeValueWatched(this, &m_descriptions, d); }
void CEmitter::clearParticleDescriptions() { clearListWatched(this, &m_descriptions); }

bool CEmitter::addSubEmitter(CSubEmitter* s) { return addWatched(this, &m_subEmitters, s); }
bool CEmitter::insertSubEmitter(int index, CSubEmitter* s) { return insertWatched(this, &m_subEmitters, index, s); }
bool CEmitter::removeSubEmitter(int index) { return removeWatched(this, &m_subEmitters, index); }
void CEmitter::removeSubEmitter(CSubEmitter* s) { removeValueWatched(this, &m_subEmitters, s); }
void CEmitter::clearSubEmitters() { clearListWatched(this, &m_subEmitters); }

// ---------------------------------------------------------------------------
// references (every change recorded; no invalidation)

void CSubEmitter::setParticleDescription(CParticleDescription* d)
{
    if (m_description.get() != d)
        m_description = d;
}

void CSubEmitter::setEmitter(CEmitter* e)
{
    if (m_emitter.get() != e)
        m_emitter = e;
}

// ---------------------------------------------------------------------------
// deletion traversal; a sub-emitter may lead back to its own emitter, so a
// node already being walked is not walked again.

void CEmitter::deleteMe(CQelOB* info)
{
    if (m_inTraversal)
        return;
    m_inTraversal = true;
    BaseViewerContainer::deleteMe(info);
    for (int i = 0; i < m_descriptions.getCount(); ++i)
        if (CParticleDescription* d = m_descriptions.get(i))
            d->deleteMe(info);
    for (int i = 0; i < m_subEmitters.getCount(); ++i)
        if (CSubEmitter* s = m_subEmitters.get(i))
            s->deleteMe(info);
    m_inTraversal = false;
}

void CSubEmitter::deleteMe(CQelOB* info)
{
    if (m_inTraversal)
        return;
    m_inTraversal = true;
    BaseViewer::deleteMe(info);
    if (CParticleDescription* d = m_description.get())
        d->deleteMe(info);
    if (CEmitter* e = m_emitter.get())
        e->deleteMe(info);
    m_inTraversal = false;
}
