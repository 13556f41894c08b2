// One item of an enumeration shown as a check box: true while the int source
// holds the item's value; checking it selects the item. An item is
// deselected only by selecting another, so unchecking writes nothing.
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "gui-description/DataSource.h"

class CBoolEnumSource : public CBoolSource {
public:
    // Takes the int source's undo document and keeps the int source alive;
    // listens to its changes until the view goes.
    CBoolEnumSource(CIntSource* intSource, int itemValue, CQelOB* owner);
    CBoolEnumSource(const CBoolEnumSource&) = delete;
    CBoolEnumSource& operator=(const CBoolEnumSource&) = delete;

    CQelString getClassName() override { return u"CBoolEnumSource"; }

    bool getValue(const TSourceAccess& access) override;
    // True writes the item's value into the int source; false writes
    // nothing and emits the view's changed signal.
    void setValue(const TSourceAccess& access, bool value) override;

    CIntSource* getIntSource() const { return m_intSource.get(); }
    int getItemValue() const { return m_itemValue; }
    // The last computed answer.
    bool getState() const { return m_state; }

private:
    // Emits the view's changed signal when the item's selection flipped.
    void onIntSourceChanged(CQelOB* argument);
    void emitChanged();

    qel_refptr<CIntSource> m_intSource;
    bool m_state = false;
    int32_t m_itemValue;
};
