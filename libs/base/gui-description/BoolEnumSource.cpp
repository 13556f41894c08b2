/*
 * Presents one value of an int source as a boolean. m_state keeps the last answer, refreshed by
 * reads too, so a change of the int source is passed on only when the comparison flips.
 */
#include "gui-description/BoolEnumSource.h"

#include <sigc++/functors/mem_fun.h>

CBoolEnumSource::CBoolEnumSource(CIntSource* intSource, int itemValue, CQelOB* owner)
    : CBoolSource(intSource ? intSource->getUndoDocument() : nullptr, owner),
      m_intSource(intSource),
      m_itemValue(itemValue)
{
    if (!m_intSource)
        return;
    m_state = m_intSource->getValue(TSourceAccess{}) == m_itemValue;
    m_intSource->signalChanged.connect(sigc::mem_fun(*this, &CBoolEnumSource::onIntSourceChanged));
}

bool CBoolEnumSource::getValue(const TSourceAccess& access)
{
    if (!m_intSource)
        return false;
    m_state = m_intSource->getValue(access) == m_itemValue;
    return m_state;
}

void CBoolEnumSource::setValue(const TSourceAccess& access, bool value)
{
    if (!value) {
        // Nothing changed, but the signal lets a listener read again and show the item's real
        // state.
        emitChanged();
        return;
    }
    if (!m_intSource)
        return;
    // Set before the write: if the int source signals during setValue, onIntSourceChanged finds
    // the state already equal and emits nothing.
    m_state = true;
    m_intSource->setValue(access, m_itemValue);
}

void CBoolEnumSource::onIntSourceChanged(CQelOB* /*argument*/)
{
    const bool selected = m_intSource->getValue(TSourceAccess{}) == m_itemValue;
    if (selected == m_state)
        return;
    m_state = selected;
    emitChanged();
}

void CBoolEnumSource::emitChanged()
{
    // A listener may drop the last reference: the view outlives the emission.
    qel_refptr<ReferenceQelOB> keepAlive(getRefCount() > 0 ? this : nullptr);
    signalChanged.emit(nullptr);
}
