// The rows of the engine settings GUI (engine-gui/EngineGUI.h): one element
// per non-group description, a caption of the builder's caption width on the
// left, the value controls on the right and, for most rows, a value label at
// the right end: 95 pixels wide, or as wide as the longest text it can show
// (an enumeration's longest item), so that no value is cut off at the
// row's end. Every control is made in the parent
// element's window and has the row as its key handler; the row shows the
// description's value at construction and at updateFromValue, and writes the
// controls' value back at every action or scroll change.
//
// Numbers are read and written without the locale (text/NumberFormat.h). A
// text that is not a number reads as 0 in an integer edit and as its leading
// number in a float edit; every value read is clamped into the row's range,
// and a float edit given "nan" stores the minimum, never NaN.
#pragma once

#include <vector>

#include "engine-gui/EngineGUI.h"

class CBoolDesc;
class CEListBox;
class CELabel;
class CEnumDesc;
class CFloatDesc;
class CIntDesc;
class CIVectorDesc;
class CStringDesc;
class CVectorDesc;
template <class T>
class CGeneralDesc;
struct THotKey;

class CEngineGUILabel : public CEngineGUIElement {
public:
    // Makes the caption with the description's name; with valueLabel also
    // the empty value label.
    CEngineGUILabel(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CBaseDesc* description,
                    bool valueLabel = false);
    ~CEngineGUILabel() override;

    // Caption (caption width), value label (getValueLabelWidth at the right
    // end, 5 pixels apart from the controls), the second control 20 pixels
    // after the first.
    void layout() override;
    void updateCaption() override;
    // Caption and value label with the controls.
    void setShown(bool shown) override;
    virtual bool hasValueLabel() { return true; }
    // A new, empty value label in the parent window (rows with one).
    virtual void createValueLabel();
    // 95, or the width of the widest of getValueTexts at the labels' font
    // size and 5 more, but no more than half of the row right of the
    // caption.
    int getValueLabelWidth();
    // Every text the value label can show (for its width); none by default.
    virtual std::vector<CQelString> getValueTexts() { return {}; }

    CELabel* getCaptionLabel() const;
    CELabel* getValueLabel() const;

protected:
    void setValueText(const CQelString& text);
    // The caption's rectangle, and the value area right of it.
    int valueLeft() const;

    qel_refptr<CEBaseWindow> m_caption;
    qel_refptr<CEBaseWindow> m_valueLabel;
};

// Int range above 127: a number edit.
class CEngineGUIInteger : public CEngineGUILabel {
public:
    CEngineGUIInteger(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CIntDesc* description);
    void updateFromValue() override;
    void updateToValue() override;
};

// Int range up to 127: a scroll bar over the range.
class CEngineGUISlider : public CEngineGUILabel {
public:
    CEngineGUISlider(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CIntDesc* description);
    void updateFromValue() override;
    void updateToValue() override;
    // The minimum and the maximum.
    std::vector<CQelString> getValueTexts() override;
};

// Fewer than 11 items: a scroll bar from 0 to the item count.
class CEngineGUIEnumSlider : public CEngineGUILabel {
public:
    CEngineGUIEnumSlider(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CEnumDesc* description);
    void updateFromValue() override;
    void updateToValue() override;
    // The item names.
    std::vector<CQelString> getValueTexts() override;
};

// 11 items or more: a list of the items, 200 pixels high.
class CEngineGUIEnum : public CEngineGUILabel {
public:
    CEngineGUIEnum(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CEnumDesc* description);
    int getRowHeight() override { return 200; }
    void updateFromValue() override;
    void updateToValue() override;
    // The item names.
    std::vector<CQelString> getValueTexts() override;
};

// A key binding: two hot-key fields, key and alternate key.
class CEngineGUIKey : public CEngineGUILabel {
public:
    CEngineGUIKey(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CGeneralDesc<THotKey>* description);
    // At least the standard height, and the height the black hot-key fields
    // need to show their whole key name.
    int getRowHeight() override;
    void updateFromValue() override;
    // Writes the pair only when it differs from the binding.
    void updateToValue() override;
};

class CEngineBoolean : public CEngineGUILabel {
public:
    CEngineBoolean(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CBoolDesc* description);
    void updateFromValue() override;
    void updateToValue() override;
};

// Float range 1000 or more: a number edit with three decimals.
class CEngineFloat : public CEngineGUILabel {
public:
    CEngineFloat(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CFloatDesc* description);
    bool hasValueLabel() override { return false; }
    void updateFromValue() override;
    void updateToValue() override;
};

// Float range below 1000: a scroll bar, the value with two decimals.
class CEngineFloatSlider : public CEngineGUILabel {
public:
    CEngineFloatSlider(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CFloatDesc* description);
    void updateFromValue() override;
    void updateToValue() override;
    // The minimum and the maximum with two decimals.
    std::vector<CQelString> getValueTexts() override;
};

class CEngineString : public CEngineGUILabel {
public:
    CEngineString(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CStringDesc* description);
    bool hasValueLabel() override { return false; }
    void updateFromValue() override;
    void updateToValue() override;
};

// One edit per component over the value area; no main control.
class CEngineVectorBase : public CEngineGUILabel {
public:
    ~CEngineVectorBase() override;
    bool hasValueLabel() override { return false; }
    void layout() override;
    void setShown(bool shown) override;

    int getEditCount() const { return static_cast<int>(m_edits.size()); }
    CEBaseWindow* getEdit(int index) const;

protected:
    CEngineVectorBase(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CBaseDesc* description,
                      int components);

    std::vector<qel_refptr<CEBaseWindow>> m_edits;
};

class CEngineVector : public CEngineVectorBase {
public:
    CEngineVector(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CVectorDesc* description);
    void updateFromValue() override;
    void updateToValue() override;
};

class CEngineIVector : public CEngineVectorBase {
public:
    CEngineIVector(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CIVectorDesc* description);
    void updateFromValue() override;
    void updateToValue() override;
};
