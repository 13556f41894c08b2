// The root of the data sources: the object through which one row of an editor
// panel reads and writes its value. Where the value lives is the derived
// source's business (a pointer, a deferred settings copy, a watched value,
// several objects, an attribute of a data-flow node, ...). The typed bases in
// gui-description/DataSource.h add the value operations.
#pragma once

#include <cstdint>

#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include "core/QelOB.h"
#include "text/QelString.h"

class CUndoDocument;
class DataContainer;

// The access record every typed getValue/setValue takes first. Callers pass a
// zeroed record; no source reads it, and a source that forwards to other
// sources passes the same record on.
struct TSourceAccess {
    int32_t word0 = 0;
    int32_t word1 = 0;
};

class CSource : public ReferenceQelOB, public sigc::trackable {
public:
    // Neither the undo document nor the owner is counted. The owner is the
    // object whose property the row edits (may be null).
    explicit CSource(CUndoDocument* undoDocument = nullptr, CQelOB* owner = nullptr)
        : m_undoDocument(undoDocument), m_owner(owner)
    {
    }
    // Destroying the changed signal cuts every connection to it.
    ~CSource() override = default;

    // Emitted by notifyChanged, always with null.
    sigc::signal<void, CQelOB*> signalChanged;

    // The data-flow node the source is bound to and the attribute's index.
    virtual DataContainer* getDataContainer() { return nullptr; }
    virtual int getAttributeIndex() { return -1; }
    // The value behind the source ceased to exist; the flag is never cleared.
    virtual bool isValueDestroyed() { return m_valueDestroyed; }
    virtual void setValueDestroyed() { m_valueDestroyed = true; }
    virtual int getTag() { return m_tag; }
    virtual void notifyChanged();
    // Whether every object behind the source holds the same value.
    virtual bool hasSingleValue() { return true; }
    // The class name of the viewer owning the node that alone feeds the bound
    // attribute; "none" when unbound or not fed by exactly one connection.
    virtual CQelString getLinkName();
    // Link-editing hooks, handed to the installed link-edit controller.
    virtual void onLinkEdit(int a);
    virtual void onLinkEdit2(int a);
    virtual bool isDataBound() { return getDataContainer() != nullptr; }
    // The bound attribute is fed by a connection (flags 0x08 or 0x20): its
    // value is neither read nor written through the source.
    virtual bool isAttributeLocked();
    // Whether the source offers typed value access.
    virtual bool hasValue() { return true; }
    virtual int getLinkEditCount();
    virtual CQelString getLinkEditText(int a);
    virtual CQelString getLinkEditText2(int a);
    virtual void onLinkEdit3(int a);
    // Removes the one connection that feeds the bound attribute as one undo
    // step of the source's undo document; nothing when the attribute is not
    // fed by exactly one connection.
    virtual void unlink();
    virtual void removeLink() { unlink(); }
    // Flag 0x100 of the bound attribute.
    virtual bool isAttributeMarked() { return false; }
    virtual void setAttributeMarked(bool /*on*/) {}

    const CQelString& getName() const { return m_name; }
    CUndoDocument* getUndoDocument() const { return m_undoDocument; }
    CQelOB* getOwner() const { return m_owner; }

protected:
    CQelString m_name;
    int32_t m_tag = 0;
    CUndoDocument* m_undoDocument;
    CQelOB* m_owner;
    bool m_valueDestroyed = false;
};
