// The viewers the 2D editor opens for game files that are not entity
// classes: a sound viewer that plays and stops the sound file through the
// application's sound engine, and an image view that loads the image into a
// bitmap of the desktop's canvas and writes its size and alpha flag into
// the file entry.
#pragma once

#include "core/RefPtr.h"
#include "view/SubEditor.h"

#include <vector>

#include "math/Vector.h"
#include "text/QelString.h"

class CEButton;
class CELabel;
class CEListBox;
class CEScrollBar;
class CQelBitmap;

namespace QelGame {
class GameFile;
class GameImage;
class NetEntity;
class NetSystem;
struct NetModelGroupInfo;
} // namespace QelGame

namespace QelEditor {

class CSoundViewer : public CSubEditor {
public:
    CSoundViewer(C2DEditor* owner, QelGame::GameFile* file);
    ~CSoundViewer() override;

    // "Play" at (10, 10) and "Stop" at (120, 10) inside the scroll box,
    // 100 x 20 each.
    void createControls(CEScrollBox* scrollBox, CEPanel* toolbar) override;
    void destroyControls(CEScrollBox* scrollBox, CEPanel* toolbar) override;
    bool isViewer() override { return true; }
    // "Play" stops what plays and starts the file again; "Stop" stops it.
    // Nothing without a sound engine.
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

    int getChannel() const { return m_channel; }
    CEButton* getPlayButton() const { return m_play.get(); }
    CEButton* getStopButton() const { return m_stop.get(); }

private:
    int32_t m_channel = -1;
    qel_refptr<CEButton> m_play;
    qel_refptr<CEButton> m_stop;
    qel_refptr<QelGame::GameFile> m_file;
};

// A model file shown in the running game: a client-side entity in front of
// the player, the file's sub-meshes or animations listed, four sliders that
// turn it and set its distance, Play and Stop for animated models.
class CModelViewer : public CSubEditor {
public:
    // Kinds of the model loader: one mesh, sub-meshes, a skeleton with
    // meshes, a skeleton alone, nothing.
    enum Kind : int { kindMesh = 0, kindSubMeshes = 1, kindModels = 2, kindSkelet = 3, kindNone = 4 };
    struct SDataDisplay {
        qel_refptr<CEScrollBar> bar;
        qel_refptr<CELabel> label;
        CQelString name;
        float minimum = 0;
        float maximum = 0;
    };
    struct Entry {
        CQelString name;
        double length = 0;
        bool loop = false;
    };

    // Without a running game (no server, net system) nothing is loaded and
    // no entity is made.
    CModelViewer(C2DEditor* owner, QelGame::GameFile* file);
    // The entity goes, unless the game it was made in has ended.
    ~CModelViewer() override;

    void createControls(CEScrollBox* scrollBox, CEPanel* toolbar) override;
    void destroyControls(CEScrollBox* scrollBox, CEPanel* toolbar) override;
    bool isViewer() override { return true; }
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

    // The value labels from the bars, then the model placed.
    void applySliders();
    // Distance along the player's view direction from the view origin,
    // angles in degrees; nothing without an entity or a player.
    void placeModel(float distance, float x, float y, float z);

    int getKind() const { return m_kind; }
    const CQelString& getCaption() const { return m_caption; }
    const std::vector<Entry>& getEntries() const { return m_entries; }
    QelGame::NetEntity* getEntity() const { return m_entity; }
    const CQelString& getAnimation() const { return m_animation; }
    CELabel* getCaptionLabel() const { return m_captionLabel.get(); }
    CELabel* getInfoLabel() const { return m_infoLabel.get(); }
    CEListBox* getList() const { return m_list.get(); }
    CEButton* getPlayButton() const { return m_play.get(); }
    CEButton* getStopButton() const { return m_stop.get(); }
    const SDataDisplay& getSlider(int index) const { return m_sliders[size_t(index)]; }

private:
    int m_kind = kindNone;
    std::vector<Entry> m_entries;
    double m_loadTime = 0;
    bool m_animated = false;
    qel_refptr<QelGame::GameFile> m_file;
    CQelString m_path;
    CQelString m_animation;
    CQelString m_caption;
    qel_refptr<CELabel> m_captionLabel;
    qel_refptr<CELabel> m_secondLabel;
    std::vector<SDataDisplay> m_sliders;
    qel_refptr<CEListBox> m_list;
    qel_refptr<CEButton> m_play;
    qel_refptr<CEButton> m_stop;
    qel_refptr<CELabel> m_infoLabel;
    QelGame::NetSystem* m_net = nullptr;
    QelGame::NetEntity* m_entity = nullptr;
};

class CImageEditor : public CSubEditor {
public:
    CImageEditor(C2DEditor* owner, QelGame::GameImage* image);
    ~CImageEditor() override;

    CQelBitmap* getBitmap() const { return m_bitmap.get(); }

private:
    qel_refptr<CQelBitmap> m_bitmap;
    qel_refptr<QelGame::GameImage> m_image;
};

} // namespace QelEditor
