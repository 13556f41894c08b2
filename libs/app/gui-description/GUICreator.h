// The creator through which objects declare their editable rows
// (CQelOB::createGUI): groups are opened and closed like brackets, rows go
// into the group opened last. CDefaultGUICreator and CGroupGUIGenerator build
// a description tree (gui-description/Description.h) this way.
#pragma once

#include <vector>

#include "core/RefPtr.h"
#include "gui-description/Description.h"

class CGUICreator : public CQelOB {
public:
    // Opens a group with these values; the following rows go into it until
    // endGroup. Returns the group.
    virtual CGroupDesc* beginGroup(const CQelString& label, int columns, int second, int layoutKind,
                                   CQelOB* owner) = 0;
    // Closes the current group and adds it to the group below it.
    virtual void endGroup() = 0;
    virtual CBoolDesc* addBool(const CQelString& label, CBoolSource* source) = 0;
    virtual CIntDesc* addInt(const CQelString& label, int minimum, int maximum, CIntSource* source) = 0;
    virtual CFloatDesc* addFloat(const CQelString& label, float minimum, float maximum, CFloatSource* source) = 0;
    // In a group whose flag-set switch is on, the items become a sub-group of
    // bool rows over the bits of the value and the result is null.
    virtual CEnumDesc* addEnum(const CQelString& label, CBasicEnumeration* enumeration, CIntSource* source,
                               CQelOB* owner) = 0;
    virtual CGeneralDesc<THotKey>* addHotKey(const CQelString& label, CGeneralSource<THotKey>* source) = 0;
};

class CDefaultGUICreator : public CGUICreator {
public:
    CDefaultGUICreator() = default;
    ~CDefaultGUICreator() override = default;

    CGroupDesc* beginGroup(const CQelString& label, int columns, int second, int layoutKind,
                           CQelOB* owner) override;
    void endGroup() override;
    CBoolDesc* addBool(const CQelString& label, CBoolSource* source) override;
    CIntDesc* addInt(const CQelString& label, int minimum, int maximum, CIntSource* source) override;
    CFloatDesc* addFloat(const CQelString& label, float minimum, float maximum, CFloatSource* source) override;
    CEnumDesc* addEnum(const CQelString& label, CBasicEnumeration* enumeration, CIntSource* source,
                       CQelOB* owner) override;
    CGeneralDesc<THotKey>* addHotKey(const CQelString& label, CGeneralSource<THotKey>* source) override;

    // The group that receives rows now, or null.
    CGroupDesc* getCurrentGroup() const { return m_stack.empty() ? nullptr : m_stack.back().get(); }
    int getDepth() const { return static_cast<int>(m_stack.size()); }

protected:
    // Adds the row to the current group. A row with no open group is dropped
    // (released) and the result is null.
    template <class D>
    D* addRow(D* row);

    std::vector<qel_refptr<CGroupDesc>> m_stack;
};

// A creator that fills a given root group: the root stays at the bottom of
// the stack, so endGroup never closes it.
class CGroupGUIGenerator : public CDefaultGUICreator {
public:
    explicit CGroupGUIGenerator(CGroupDesc* root);
    CGroupDesc* getRoot() const { return m_root.get(); }
    void endGroup() override;

private:
    qel_refptr<CGroupDesc> m_root;
};

// A bool source over the bits of an int source: true when every bit of the
// flag is set; setting adds or removes those bits.
class CEnumFlagSource : public CBoolSource {
public:
    CEnumFlagSource(CIntSource* source, int flag) : m_source(source), m_flag(flag) {}
    bool getValue() override;
    void setValue(const bool& value) override;
    void notifyChanged() override;

private:
    qel_refptr<CIntSource> m_source;
    int32_t m_flag;
};
