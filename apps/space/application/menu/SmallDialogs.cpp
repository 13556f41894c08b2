/*
 * Builds the small menu windows and answers their clicks. show calls the dialog's build at the
 * first opening; build gets its form from makeForm, places the controls on it and names the dialog
 * as handler of those that report, so that clicks come back to receiveEvent, which acts on type 0
 * alone. Later openings reuse the same form. The message box also keeps the lines of later pages
 * and the open question's answer function, and these decide what a click does. As windows can
 * outlive their dialog, the destructor takes the dialog out of them.
 */
#include "menu/SmallDialogs.h"

#include "GameData.h"
#include "control/Bevel.h"
#include "control/Button.h"
#include "control/Edit.h"
#include "control/Label.h"
#include "control/ListBox.h"
#include "desktop/Desktop.h"
#include "desktop/DesktopLink.h"
#include "form/Form.h"
#include "painter/BlackPainters.h"
#include "painter/StdButtonPainters.h"
#include "painter/StdEditPainters.h"
#include "painter/StdListPainters.h"
#include "painter/StdPainters.h"
#include "text/TextFile.h"
#include "text/Translation.h"

namespace {

CQelString dialogText(const char16_t* text) { return CLanguageSystem::getInstance()->translate(CQelString(text)); }

const CVector3 kDialogWhite(1.0f, 1.0f, 1.0f);
const CVector3 kMessageBoxFill(0.17f, 0.18f, 0.22f);
const CVector3 kMessageBoxFrame(0.78f, 0.78f, 0.8f);

} // namespace

CMenuDialog::CMenuDialog(CEDesktop* desktop) : m_desktop(desktop ? desktop->getLink() : nullptr) {}

namespace {

// Windows outlive their dialog on the desktop: they stop calling it.
void forgetReceiver(CEBaseWindow* window, CQelOB* receiver)
{
    if (!window)
        return;
    if (window->keyHandler == receiver)
        window->keyHandler = nullptr;
    if (window->eventReceiver == receiver)
        window->eventReceiver = nullptr;
    for (int i = 0; i < window->getChildCount(); ++i)
        forgetReceiver(window->getChild(i), receiver);
}

} // namespace

// The body runs before m_form is released, so the window tree can still be walked. A dialog never
// built has no form, which ends the walk at once.
CMenuDialog::~CMenuDialog() { forgetReceiver(m_form.get(), this); }

CEDesktop* CMenuDialog::desktop() const { return m_desktop ? m_desktop->get() : nullptr; }

// Without a desktop nothing is built and nothing shown; as m_form stays null, the next call tries
// again.
void CMenuDialog::show()
{
    if (!m_form) {
        CEDesktop* d = desktop();
        if (!d)
            return;
        build(d);
    }
    if (m_form)
        m_form->show(true);
}

void CMenuDialog::hide()
{
    if (m_form)
        m_form->hide();
}

bool CMenuDialog::isShown() const { return m_form && m_form->isVisible(); }

CEForm* CMenuDialog::makeForm(CEDesktop* d, bool black, int x, int y, int width, int height,
                              const CQelString& caption)
{
    CEBasePainter* painter = black ? static_cast<CEBasePainter*>(new CEBlackFormPainter(0, 0.2, 1.0f, CQelString(),
                                                                                          CQelString()))
                                   : static_cast<CEBasePainter*>(new CEStdFormPainter());
    auto* form = new CEForm(d, nullptr, painter);
    // Setting m_form is what marks the dialog as built; a build that did not go through makeForm
    // would run again at each show.
    m_form = form;
    form->setSizeable(false);
    form->setBounds(x, y, width, height);
    form->setCaption(caption);
    // These cover the form itself; each button or list that is to report gets its own keyHandler
    // in build.
    form->keyHandler = this;
    form->eventReceiver = this;
    return form;
}

// ---- message box

void CMessageBox::build(CEDesktop* d)
{
    CEForm* form = makeForm(d, true, 240, 428, 640, 153, CQelString(u"Orbendal"));
    // In front of every other form, the world list and the open dialogs too;
    // those are black as well, so the box is lighter and framed to stand
    // apart from them.
    form->setStaysInFront(true);
    if (auto* painter = dynamic_cast<CEBlackFormPainter*>(form->getPainter()))
        painter->setFramed(kMessageBoxFill, kMessageBoxFrame);
    static const char16_t* const placeholders[kLines] = {u"MessageLabel1", u"MessageLabel2", u"MessageLabel3",
                                                          u"MessageLabel4"};
    for (int i = 0; i < kLines; ++i) {
        m_lines[i] = new CELabel(d, form, new CEBlackLabelPainter(0, kDialogWhite));
        m_lines[i]->setBounds(8, 12 + 16 * i, 75, 13);
        m_lines[i]->setText(CQelString(placeholders[i]));
    }
    // OK and the first answer start at the same spot (8, 88), so showAnswers must keep one or the
    // other hidden.
    m_ok = new CEButton(d, form, new CEBlackButtonPainter(kDialogWhite, CQelString(), CQelString(), 0));
    m_ok->setBounds(8, 88, 75, 25);
    m_ok->setCaption(dialogText(u"OK"));
    m_ok->keyHandler = this;
    // The answers of a question, wide enough for a few words each.
    for (int i = 0; i < 2; ++i) {
        m_choice[i] = new CEButton(d, form, new CEBlackButtonPainter(kDialogWhite, CQelString(), CQelString(), 0));
        m_choice[i]->setBounds(8 + 166 * i, 88, 158, 25);
        m_choice[i]->keyHandler = this;
        m_choice[i]->setVisible(false);
    }
}

std::vector<CQelString> CMessageBox::wrapLines(const CQelString& text, int columns, int most)
{
    std::vector<CQelString> lines;
    for (int n = 0; static_cast<int>(lines.size()) < most; ++n) {
        const CQelString paragraph = getLineCopy(text, n);
        // An empty paragraph inside the text is a blank line and is kept; only one past the last
        // line ends the loop.
        if (paragraph.isEmpty() && n >= getLineCount(text))
            break;
        if (paragraph.length() <= columns) {
            lines.push_back(paragraph); // as it is, blanks and all
            continue;
        }
        // Words go on the line while it stays within the columns; a word
        // longer than a line is cut.
        CQelString line;
        int at = 0;
        const int length = paragraph.length();
        while (at < length) {
            int end = at;
            while (end < length && *paragraph.at(end) != u' ')
                ++end;
            const CQelString word(paragraph, at, end - at);
            // The 1 is the blank before the word. With 10 columns, "hello big world" first gives
            // "hello big" (5 + 1 + 3 = 9); "world" would make 15 and starts a new line.
            const int needed = line.isEmpty() ? word.length() : line.length() + 1 + word.length();
            // The second test keeps this from repeating for ever: at has not moved, and on the
            // emptied line the same word is taken even when too long.
            if (needed > columns && !line.isEmpty()) {
                lines.push_back(line);
                line = CQelString();
                continue; // the word starts the next line
            }
            if (!line.isEmpty())
                line.append(u" ");
            line.append(word.length() > columns ? CQelString(word, 0, columns) : word);
            at = end + 1;
        }
        lines.push_back(line);
    }
    // The loop checks most between paragraphs only, so a long last one can overshoot.
    if (static_cast<int>(lines.size()) > most)
        lines.resize(size_t(most));
    return lines;
}

void CMessageBox::setLines(const CQelString& text)
{
    // A text far longer than anyone reads in a box is cut at some pages.
    constexpr int kMostPages = 16;
    showPage(wrapLines(text, kColumns, kLines * kMostPages));
}

// Takes the lines by value because OK passes m_laterLines itself, which is cleared here before the
// rest is stored. Ten lines show as 4, 4 and 2, and the third OK hides the box.
void CMessageBox::showPage(std::vector<CQelString> lines)
{
    for (int i = 0; i < kLines; ++i)
        if (m_lines[i])
            m_lines[i]->setText(i < static_cast<int>(lines.size()) ? lines[size_t(i)] : CQelString());
    m_laterLines.clear();
    if (static_cast<int>(lines.size()) > kLines)
        m_laterLines.assign(lines.begin() + kLines, lines.end());
}

void CMessageBox::showAnswers(bool choice)
{
    // The buttons are still null when no desktop let the box be built.
    if (m_ok)
        m_ok->setVisible(!choice);
    for (CEButton* button : m_choice)
        if (button)
            button->setVisible(choice);
}

void CMessageBox::showText(const CQelString& text)
{
    // Dropping the answer first ends an open question. show must come before the next two calls,
    // as it makes the labels and buttons they set.
    m_answer = nullptr;
    show();
    showAnswers(false);
    setLines(text);
}

void CMessageBox::showChoice(const CQelString& text, const CQelString& first, const CQelString& second,
                             std::function<void(int)> answer)
{
    show();
    // A question already open is replaced: its function is overwritten without being called.
    m_answer = std::move(answer);
    if (m_choice[0])
        m_choice[0]->setCaption(first);
    if (m_choice[1])
        m_choice[1]->setCaption(second);
    showAnswers(true);
    setLines(text);
}

void CMessageBox::dropQuestion()
{
    // A plain message has no answer function, so it stays on the screen.
    if (!m_answer)
        return;
    m_answer = nullptr;
    hide();
    showAnswers(false);
}

int CMessageBox::receiveEvent(CQelOB* sender, int type, int, CQelOB*, bool* handled)
{
    // The null test matters: a control not built yet is null as well and would match a null
    // sender.
    if (!sender || type != 0)
        return 0;
    if (sender == m_ok) {
        if (m_laterLines.empty())
            hide();
        else
            showPage(m_laterLines);
        if (handled)
            *handled = true;
        return 0;
    }
    // Only a visible button counts, so a click that arrives after the buttons are hidden gives no
    // second answer.
    for (int i = 0; i < 2; ++i)
        if (sender == m_choice[i] && m_choice[i]->isVisible()) {
            if (handled)
                *handled = true;
            // The answer may ask again (or show a message): the box is free
            // before it runs.
            std::function<void(int)> answer = std::move(m_answer);
            // A moved-from std::function has no specified content, and isAsking tests this one, so
            // it is emptied explicitly.
            m_answer = nullptr;
            hide();
            showAnswers(false);
            if (answer)
                answer(i);
            return 0;
        }
    return 0;
}

// ---- readme view

void CReadmeView::build(CEDesktop* d)
{
    CEForm* form = makeForm(d, false, 357, 174, 742, 344, dialogText(u"Readme"));
    m_close = new CEButton(d, form, new CEStdButtonPainter());
    m_close->setBounds(0, 292, 75, 25);
    m_close->setCaption(dialogText(u"Close"));
    m_close->keyHandler = this;
    m_list = new CEListBox(d, form, new CEStdListBoxPainter());
    m_list->setBounds(0, 0, 725, 289);
    m_list->keyHandler = this;
}

CEListBox* CReadmeView::getList()
{
    // Built here when asked for before the first show, then hidden so that filling the list does
    // not bring it on screen. show finds m_form set and does not build again. Without a desktop
    // the result is null.
    if (!m_form)
        if (CEDesktop* d = desktop()) {
            build(d);
            m_form->hide();
        }
    return m_list;
}

int CReadmeView::receiveEvent(CQelOB* sender, int type, int, CQelOB*, bool* handled)
{
    if (sender && sender == m_close && type == 0) {
        close();
        if (handled)
            *handled = true;
    }
    return 0;
}

// ---- player settings

CPlayerEdit::CPlayerEdit(CEDesktop* desktop, CGameData* data) : CMenuDialog(desktop), m_data(data) {}

// Defined here, where GameData.h is included, because m_data releases its object; the header only
// declares CGameData.
CPlayerEdit::~CPlayerEdit() = default;

void CPlayerEdit::build(CEDesktop* d)
{
    CEForm* form = makeForm(d, false, 480, 169, 434, 400, dialogText(u"Spielereinstellungen"));
    m_upperPanel = new CEBevel(d, form, new CEStdBevelPainter(true));
    m_upperPanel->setBounds(4, 4, 409, 329);
    m_nameLabel = new CELabel(d, form, new CEStdLabelPainter());
    m_nameLabel->setBounds(8, 8, 28, 13);
    m_nameLabel->setText(dialogText(u"Name"));
    m_skinLabel = new CELabel(d, form, new CEStdLabelPainter());
    m_skinLabel->setBounds(8, 56, 21, 13);
    m_skinLabel->setText(dialogText(u"Skin"));
    m_skinPreview = new CEPaintBox(d, form);
    m_skinPreview->setBounds(168, 8, 240, 320);
    m_lowerPanel = new CEBevel(d, form, new CEStdBevelPainter(true));
    m_lowerPanel->setBounds(4, 336, 409, 33);
    m_nameEdit = new CEEdit(d, form, new CEStdEditPainter());
    m_nameEdit->setBounds(8, 24, 153, 21);
    m_nameEdit->setCaption(m_data ? m_data->getPlayerName() : CQelString());
    m_skinList = new CEListBox(d, form, new CEStdListBoxPainter());
    m_skinList->setBounds(8, 72, 153, 257);
    m_skinList->keyHandler = this;
    m_ok = new CEButton(d, form, new CEStdButtonPainter());
    m_ok->setBounds(8, 340, 75, 25);
    m_ok->setCaption(dialogText(u"OK"));
    m_ok->keyHandler = this;
    m_cancel = new CEButton(d, form, new CEStdButtonPainter());
    m_cancel->setBounds(88, 340, 75, 25);
    m_cancel->setCaption(dialogText(u"Abbrechen"));
    m_cancel->keyHandler = this;
}

// The name reaches the game data only here; onCancel just hides the form. The dialog closes even
// when there is no game data to write to.
void CPlayerEdit::onOk()
{
    if (m_data && m_nameEdit)
        m_data->setPlayerName(m_nameEdit->getCaption());
    hide();
}

int CPlayerEdit::receiveEvent(CQelOB* sender, int type, int, CQelOB*, bool* handled)
{
    if (!sender || type != 0)
        return 0;
    bool acted = true;
    // A click in the list changes nothing here but still counts as handled.
    if (sender == m_skinList) {
    } else if (sender == m_ok) {
        onOk();
    } else if (sender == m_cancel) {
        onCancel();
    } else {
        acted = false;
    }
    if (acted && handled)
        *handled = true;
    return 0;
}

// ---- empty forms

CEmptyMenuForm::CEmptyMenuForm(CEDesktop* desktop, int x, int y, int width, int height, const char16_t* caption)
    : CMenuDialog(desktop), m_x(x), m_y(y), m_width(width), m_height(height), m_caption(caption)
{
}

// m_caption is a kept pointer, not a copy, and is read when the form is built, so the text must
// stay valid until then; the literals the subclasses pass do.
void CEmptyMenuForm::build(CEDesktop* d) { makeForm(d, false, m_x, m_y, m_width, m_height, dialogText(m_caption)); }
