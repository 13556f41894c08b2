// The viewers the 2D editor opens for game files that are not entity
// classes: a sound viewer that plays and stops the sound file through the
// application's sound engine, and an image view that loads the image into a
// bitmap of the desktop's canvas and writes its size and alpha flag into
// the file entry.
#pragma once

#include "core/RefPtr.h"
#include "view/SubEditor.h"

class CEButton;
class CQelBitmap;

namespace QelGame {
class GameFile;
class GameImage;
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
