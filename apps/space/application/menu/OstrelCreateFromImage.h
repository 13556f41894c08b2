// COstrelCreateFromImage: the dialog "Create New World from Heightmap". The
// player names a new world and picks three images of one size in file
// lines: a height map, a vegetation density map and a climate zone map.
// Start merges the red channels of the three into "baseimage.png" of the new
// world's terrain folder (red, green and blue, mirrored top to bottom),
// describes the world in a CMapInfo and starts a game on it.
//
// Main thread only, inside the desktop's event dispatch.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

class CEBevel;
class CEButton;
class CECheckBox;
class CEDesktop;
class CEDesktopLink;
class CEEdit;
class CEForm;
class CELabel;
class CGameApplication;
class CMapInfo;
class COstrelLoaderLine;
class CQelBitmap;

// The largest picture a height map may be: a world of size 128 is 65536
// columns across, but the merge holds the picture and one source in memory.
inline constexpr int64_t kMaxHeightMapSide = 8192;

// What merging the three pictures gave: the base image (RGBA bytes) and its
// size, or the message of the check that failed.
struct SHeightMapMerge {
    qel_refptr<CQelBitmap> image;
    int width = 0;
    int height = 0;
    CQelString failure;
};
// The base image of three picture files of equal size: pixel (x, y) holds
// the red bytes of the three sources at (x, height - 1 - y), alpha 255.
// Each size is checked against kMaxHeightMapSide before its pixels are
// decoded.
SHeightMapMerge mergeHeightMapImages(const CQelString& heightMap, const CQelString& vegetation,
                                     const CQelString& climate);
// max(width div 256, height div 256) div 2 + 1.
int32_t heightMapWorldSize(int width, int height);

class COstrelCreateFromImage : public ReferenceQelOB {
public:
    static constexpr const char16_t* kBaseImage = u"baseimage.png";
    static constexpr const char16_t* kDefaultPlayer = u"Tovak";

    COstrelCreateFromImage(CEDesktop* desktop, CGameApplication* application);
    ~COstrelCreateFromImage() override;

    void buildForm();
    void show();
    bool isShown() const;
    // Start: false when a check refused or no game was started.
    bool createWorld();
    void hideAll();
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

    CEForm* getForm() const { return m_form.get(); }
    CEEdit* getMapNameEdit() const { return m_mapNameEdit; }
    CEEdit* getPlayerNameEdit() const { return m_playerNameEdit; }
    CECheckBox* getPeacefulBox() const { return m_peaceful; }
    COstrelLoaderLine* getHeightMapLine() const { return m_heightMap.get(); }
    COstrelLoaderLine* getVegetationLine() const { return m_vegetation.get(); }
    COstrelLoaderLine* getClimateLine() const { return m_climate.get(); }
    CEButton* getStartButton() const { return m_start; }
    CEButton* getCancelButton() const { return m_cancel; }
    // The description of the last world made (tests).
    CMapInfo* getLastMapInfo() const { return m_lastMapInfo.get(); }

private:
    void showMessage(const CQelString& text);

    qel_refptr<CEDesktopLink> m_desktop;
    CGameApplication* m_app;
    qel_refptr<CEForm> m_form;
    CELabel* m_mapNameLabel = nullptr;
    CEBevel* m_separator = nullptr;
    CEButton* m_start = nullptr;
    CEButton* m_cancel = nullptr;
    qel_refptr<COstrelLoaderLine> m_heightMap;
    qel_refptr<COstrelLoaderLine> m_vegetation;
    qel_refptr<COstrelLoaderLine> m_climate;
    CEEdit* m_mapNameEdit = nullptr;
    CEEdit* m_playerNameEdit = nullptr;
    CECheckBox* m_peaceful = nullptr;
    qel_refptr<CMapInfo> m_lastMapInfo;
};
