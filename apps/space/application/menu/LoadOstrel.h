// CLoadOstrel: the dialog "Load World". Every opening lists the worlds of
// the user map folder (files ending exactly in ".ozemap" whose description
// reads and can be run), a click shows the world's size and first preview
// ("<world file>_1.jpg"), Load starts a game on it. Further previews are
// "<world file>_<n>.jpg", paged with Next Image and Prev Image.
// Main thread only, inside the desktop's event dispatch.
#pragma once

#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

class CEBevel;
class CEButton;
class CEDesktop;
class CEDesktopLink;
class CEForm;
class CELabel;
class CEListBox;
class CEPaintBox;
class CGameApplication;
class COrbendalInfo;
class CQelBitmap;

// "Size: <w> x <h> km" of a world: (half size x 128 div meter) x 2 metres
// each way, in 64 bits; a meter at or below 0 counts as 4.
CQelString worldSizeText(int32_t halfWidth, int32_t halfHeight, int32_t meter);
// The n-th preview picture of a world file (n from 1).
CQelString worldPreviewFile(const CQelString& worldFile, int n);

class CLoadOstrel : public ReferenceQelOB {
public:
    static constexpr const char16_t* kNoWorld = u"Please select an existing world.";
    // Told when the list is filled and world documents could not be read.
    static constexpr const char16_t* kOneWorldRefused =
        u"The world '%s' could not be read and is not listed: see the log. Its files are kept as they are.";
    static constexpr const char16_t* kWorldsRefused =
        u"%s worlds could not be read: see the log. Their files are kept as they are.";

    CLoadOstrel(CEDesktop* desktop, CGameApplication* application);
    ~CLoadOstrel() override;

    void buildForm();
    void show();
    void hide();
    bool isShown() const;
    void selectWorld();
    // Load: false when no game was started.
    bool loadWorld();
    void nextImage();
    void prevImage();
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

    CEForm* getForm() const { return m_form.get(); }
    CEListBox* getWorldList() const { return m_list; }
    CELabel* getSizeLabel() const { return m_sizeLabel; }
    CEButton* getLoadButton() const { return m_load; }
    CEButton* getNextImageButton() const { return m_nextImage; }
    CQelBitmap* getPreview() const { return m_preview.get(); }
    const CQelString& getWorldPath() const { return m_worldPath; }
    int getImageIndex() const { return m_imageIndex; }

private:
    void loadPreview(int n);
    void showMessage(const CQelString& text);

    bool m_startFlag = true;
    qel_refptr<CQelBitmap> m_preview;
    CQelString m_worldPath;
    int m_imageIndex = 0;
    std::vector<qel_refptr<COrbendalInfo>> m_worlds;
    qel_refptr<CEDesktopLink> m_desktop;
    CGameApplication* m_app;
    qel_refptr<CEForm> m_form;
    CELabel* m_worldsLabel = nullptr;
    CEPaintBox* m_previewBox = nullptr;
    CEBevel* m_separator = nullptr;
    CELabel* m_sizeLabel = nullptr;
    CEButton* m_load = nullptr;
    CEListBox* m_list = nullptr;
    CEButton* m_abort = nullptr;
    CEButton* m_nextImage = nullptr;
    CEButton* m_prevImage = nullptr;
};
