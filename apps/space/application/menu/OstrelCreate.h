// COstrelCreate: the seed form "Create New World" of the start
// screen. Every opening reads the seed descriptions again and proposes a
// free world name ("NewWorld<n>"); Start copies the pregenerated world of
// the seed "0" in world size 4 into the user map folder under the typed
// name (made file-safe), showing the loading page at most every 0.2 s, and
// starts a game on it with the typed player name and the Peaceful choice.
// The preview box shows that seed: its first preview image, or else the
// pregenerated world's far-view map.
// Main thread only, inside the desktop's event dispatch.
#pragma once

#include <functional>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "menu/SeedWorlds.h"
#include "text/QelString.h"

class CEBevel;
class CEButton;
class CECheckBox;
class CEDesktop;
class CEDesktopLink;
class CEEdit;
class CEForm;
class CELabel;
class CEPaintBox;
class CGameApplication;
class CQelBitmap;
class CQelCanvas;
class CReadmeView;

class COstrelCreate : public ReferenceQelOB {
public:
    static constexpr const char16_t* kSeedText = u"0";
    static constexpr int kWorldSize = 4;
    static constexpr double kProgressInterval = 0.2;
    static constexpr const char16_t* kDefaultPlayer = u"Tovak";
    static constexpr const char16_t* kNoSeedWorld =
        u"No pregenerated world of this seed and size is installed in the game's seeds. Nothing was created.";

    COstrelCreate(CEDesktop* desktop, CGameApplication* application);
    ~COstrelCreate() override;

    void buildForm();
    void show();
    void hide();
    bool isShown() const;
    // Start: false when no game was started (the form stays open).
    bool createWorld();
    CSeedPredefined* searchPredefined(const CQelString& seedText, int32_t worldSize);
    void nextImage();
    void prevImage();
    void showReadme();
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

    const CSeedList& getSeeds() const { return m_seeds; }
    CEForm* getForm() const { return m_form.get(); }
    CEEdit* getMapNameEdit() const { return m_mapNameEdit; }
    CEEdit* getPlayerNameEdit() const { return m_playerNameEdit; }
    CECheckBox* getPeacefulBox() const { return m_peaceful; }
    CEPaintBox* getPreviewBox() const { return m_previewBox; }
    // The seed the preview shows (the one Start copies), null before show.
    CSeedDescription* getCurrentSeed() const { return m_current; }
    CEButton* getStartButton() const { return m_start; }
    CEButton* getCancelButton() const { return m_cancel; }
    // How many loading pages the last Start drew.
    int getProgressPages() const { return m_progressPages; }
    // The clock of the loading page's interval (sysGetTime unless set).
    void setClock(std::function<double()> clock) { m_clock = std::move(clock); }

private:
    void showMessage(const CQelString& text);
    void loadImage();
    // Without a preview image of its own the seed shows its pregenerated
    // world's far-view map.
    void loadWorldMap(const CSeedPredefined& world);
    void paintPreview(CQelCanvas* canvas);
    // A bitmap of the desktop's canvas, so that canvas can draw it.
    CQelBitmap* newBitmap() const;
    double now() const;

    CSeedList m_seeds;
    qel_refptr<CQelBitmap> m_preview;
    struct SMapTile {
        qel_refptr<CQelBitmap> bitmap;
        int32_t x, z;
    };
    std::vector<SMapTile> m_mapTiles;
    CSeedDescription* m_current = nullptr;
    int m_imageIndex = 0;
    qel_refptr<CReadmeView> m_readme;
    qel_refptr<CEDesktopLink> m_desktop;
    CGameApplication* m_app;
    qel_refptr<CEForm> m_form;
    CELabel* m_mapNameLabel = nullptr;
    CEPaintBox* m_previewBox = nullptr;
    CEBevel* m_separator = nullptr;
    CEButton* m_start = nullptr;
    CEButton* m_cancel = nullptr;
    CEEdit* m_mapNameEdit = nullptr;
    CEEdit* m_playerNameEdit = nullptr;
    CECheckBox* m_peaceful = nullptr;
    CEButton* m_nextImage = nullptr;
    CEButton* m_prevImage = nullptr;
    CEButton* m_readmeButton = nullptr;
    int m_progressPages = 0;
    std::function<double()> m_clock;
};
