// The small dialogs of the menus, each built at its first opening and then
// only shown and hidden (the desktop owns the forms):
//   CMessageBox   the start screen's message box: four text lines and OK,
//                 or a question with two answers in place of OK
//   CReadmeView   a list of text lines and Close (a map's readme, "Info")
//   CPlayerEdit   the player name of the game data ("Spielereinstellungen")
//   CAttackEdit, CSlotEdit   two empty forms ("Steuerung", "Zahlen")
// Each is the event receiver of its controls. Main thread only.
#pragma once

#include <functional>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

class CEBevel;
class CEButton;
class CEDesktop;
class CEDesktopLink;
class CEEdit;
class CEForm;
class CELabel;
class CEListBox;
class CEPaintBox;
class CGameData;

// What the dialogs have in common: the desktop (through its link) and the
// form, made at the first show.
class CMenuDialog : public ReferenceQelOB {
public:
    explicit CMenuDialog(CEDesktop* desktop);
    ~CMenuDialog() override;

    // Builds the form the first time; shows it centred.
    void show();
    void hide();
    bool isShown() const;
    CEForm* getForm() const { return m_form.get(); }

protected:
    virtual void build(CEDesktop* desktop) = 0;
    // A form on the desktop, not sizeable, with this dialog as receiver.
    CEForm* makeForm(CEDesktop* desktop, bool black, int x, int y, int width, int height,
                     const CQelString& caption);
    CEDesktop* desktop() const;

    qel_refptr<CEDesktopLink> m_desktop;
    qel_refptr<CEForm> m_form;
};

class CMessageBox : public CMenuDialog {
public:
    static constexpr int kLines = 4;
    // The characters of the box's widest line.
    static constexpr int kColumns = 92;
    explicit CMessageBox(CEDesktop* desktop) : CMenuDialog(desktop) {}
    // Line n of the text (0..3) into label n; an empty label where the text
    // has fewer lines. A line wider than the box is wrapped at its blanks.
    // Builds and shows the box. A text of more lines than the box holds is
    // shown a page of kLines at a time: OK shows the next page, and hides
    // the box after the last.
    void showText(const CQelString& text);
    // The text as a question: two buttons with the captions given (already
    // translated) stand in place of OK. A click on either hides the box,
    // then calls answer with 0 (the first) or 1 (the second). A later
    // showText or showChoice, or dropQuestion, replaces the question and
    // its answer is never given.
    void showChoice(const CQelString& text, const CQelString& first, const CQelString& second,
                    std::function<void(int)> answer);
    // A question is shown and not answered yet.
    bool isAsking() const { return isShown() && static_cast<bool>(m_answer); }
    // Hides a question that is still open, without an answer.
    void dropQuestion();
    // The answer buttons (0, 1): hidden unless a question is shown.
    CEButton* getChoiceButton(int n) const { return n == 0 || n == 1 ? m_choice[n] : nullptr; }
    // The lines of the text (at most kLines, or at most most), each
    // paragraph wrapped at its blanks to at most the columns.
    static std::vector<CQelString> wrapLines(const CQelString& text, int columns, int most = kLines);
    // The lines of the text's pages after the one shown.
    const std::vector<CQelString>& getLaterLines() const { return m_laterLines; }
    CELabel* getLabel(int n) const { return n >= 0 && n < kLines ? m_lines[n] : nullptr; }
    CEButton* getOkButton() const { return m_ok; }
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

protected:
    void build(CEDesktop* desktop) override;

    void setLines(const CQelString& text);
    // The next kLines of the lines into the labels (empty ones after the
    // last); what is left stays for OK.
    void showPage(std::vector<CQelString> lines);
    void showAnswers(bool choice);

    std::vector<CQelString> m_laterLines;

    CELabel* m_lines[kLines] = {};
    CEButton* m_ok = nullptr;
    CEButton* m_choice[2] = {};
    std::function<void(int)> m_answer;
};

class CReadmeView : public CMenuDialog {
public:
    explicit CReadmeView(CEDesktop* desktop) : CMenuDialog(desktop) {}
    // The text list, which the users clear and fill before showing (built on
    // first use).
    CEListBox* getList();
    CEButton* getCloseButton() const { return m_close; }
    void close() { hide(); }
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

protected:
    void build(CEDesktop* desktop) override;

    CEButton* m_close = nullptr;
    CEListBox* m_list = nullptr;
};

class CPlayerEdit : public CMenuDialog {
public:
    CPlayerEdit(CEDesktop* desktop, CGameData* data);
    ~CPlayerEdit() override;
    void onOk();
    void onCancel() { hide(); }
    CEEdit* getNameEdit() const { return m_nameEdit; }
    CEButton* getOkButton() const { return m_ok; }
    CEButton* getCancelButton() const { return m_cancel; }
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

protected:
    void build(CEDesktop* desktop) override;

    qel_refptr<CGameData> m_data;
    CEBevel* m_upperPanel = nullptr;
    CELabel* m_nameLabel = nullptr;
    CELabel* m_skinLabel = nullptr;
    CEPaintBox* m_skinPreview = nullptr;
    CEBevel* m_lowerPanel = nullptr;
    CEEdit* m_nameEdit = nullptr;
    CEListBox* m_skinList = nullptr;
    CEButton* m_ok = nullptr;
    CEButton* m_cancel = nullptr;
};

// A form with its caption only.
class CEmptyMenuForm : public CMenuDialog {
public:
    CEmptyMenuForm(CEDesktop* desktop, int x, int y, int width, int height, const char16_t* caption);

protected:
    void build(CEDesktop* desktop) override;

    int m_x, m_y, m_width, m_height;
    const char16_t* m_caption;
};

class CAttackEdit : public CEmptyMenuForm {
public:
    explicit CAttackEdit(CEDesktop* desktop) : CEmptyMenuForm(desktop, 344, 264, 471, 283, u"Steuerung") {}
};

class CSlotEdit : public CEmptyMenuForm {
public:
    explicit CSlotEdit(CEDesktop* desktop) : CEmptyMenuForm(desktop, 239, 175, 546, 172, u"Zahlen") {}
};
