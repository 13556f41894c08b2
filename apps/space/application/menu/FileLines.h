// File lines and the file panel of the menus. COstrelLoaderLine is a caption,
// an edit with a file's full path and a "..." button that opens the line's
// CLoadPanel, in which the player walks through the disk's folders and picks
// a file; the picked path goes into the line's edit. The panel lists plain
// disk folders, not the mounted file system. The line is the panel's owner
// and receives its pick event (type 2).
//
// Main thread only, inside the desktop's event dispatch.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "text/QelString.h"

class CEBaseContainer;
class CEBaseWindow;
class CEButton;
class CEDesktop;
class CEEdit;
class CELabel;
class CEListBox;

class CLoadPanel : public ReferenceQelOB {
public:
    struct SEntry {
        CQelString name;
        int64_t size = 0; // bytes; -2 for ".."
        bool folder = false;
    };
    static constexpr int64_t kUpSize = -2;

    CLoadPanel(CEDesktop* desktop, CEBaseWindow* parentWindow, int x, int y, int width, int height,
               const CQelString& title);
    ~CLoadPanel() override;

    // Builds the container and its controls, fills and lays them out; a
    // container that exists is shown again.
    void open();
    void refresh();
    void layout();
    void setBounds(int x, int y, int width, int height);
    void setFolder(const CQelString& folder);
    CQelString getFolder() const { return m_folder; }
    // Folder + "/" + the name edit's text while an entry is selected and
    // that path exists; else empty.
    CQelString getSelectedPath() const;
    void addEntry(const SEntry& entry);
    void hide();
    void setOwner(CQelOB* owner) { m_owner = owner; }
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

    const std::vector<SEntry>& getEntries() const { return m_entries; }
    CEBaseContainer* getContainer() const { return m_container; }
    CEEdit* getNameEdit() const { return m_nameEdit; }
    CEListBox* getList() const { return m_list; }
    CELabel* getPathLabel() const { return m_pathLabel; }
    CEButton* getCloseButton() const { return m_close; }
    bool isShown() const;

private:
    void pick();

    CQelString m_folder;
    CQelString m_title;
    std::vector<SEntry> m_entries;
    CEBaseContainer* m_container = nullptr;
    CEEdit* m_nameEdit = nullptr;
    CEListBox* m_list = nullptr;
    CELabel* m_pathLabel = nullptr;
    CEDesktop* m_desktop;
    CIntRect m_rect;
    CEBaseWindow* m_parentWindow;
    CQelOB* m_owner = nullptr;
    CEButton* m_close = nullptr;
};

class COstrelLoaderLine : public ReferenceQelOB {
public:
    COstrelLoaderLine(CEDesktop* desktop, CEBaseWindow* parent, const CQelString& caption);
    ~COstrelLoaderLine() override;

    // The line's controls at the rectangle's left and top.
    void create(const CIntRect& rect);
    void setFileName(const CQelString& path);
    CQelString getFileName() const;
    void hidePanel();
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

    CLoadPanel* getPanel() const { return m_panel.get(); }
    CELabel* getLabel() const { return m_label; }
    CEEdit* getPathEdit() const { return m_pathEdit; }
    CEButton* getBrowseButton() const { return m_browse; }

private:
    CEDesktop* m_desktop;
    CEBaseWindow* m_parent;
    CQelString m_caption;
    CELabel* m_label = nullptr;
    CEEdit* m_pathEdit = nullptr;
    CEButton* m_browse = nullptr;
    qel_refptr<CLoadPanel> m_panel;
};
