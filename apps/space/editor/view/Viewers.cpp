#include "view/Viewers.h"

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "control/Button.h"
#include "control/ScrollBox.h"
#include "desktop/Desktop.h"
#include "gamedir/GameFile.h"
#include "model/DataModel.h"
#include "painter/StdButtonPainters.h"
#include "sound/SoundInterfaces.h"
#include "view/TwoDEditor.h"

namespace QelEditor {

namespace {

CGeneralSoundInterface* soundOf(C2DEditor* owner)
{
    CEditorObjectHost* host = owner ? owner->getObjectHost() : nullptr;
    CSoundEngineInterface* engine = host ? host->getSoundEngine() : nullptr;
    return engine ? engine->getSoundProvider() : nullptr;
}

} // namespace

// ------------------------------------------------------------------- sound

CSoundViewer::CSoundViewer(C2DEditor* owner, QelGame::GameFile* file) : CSubEditor(owner), m_file(file)
{
    m_model = new CDummyDataModel();
}

// A playing sound plays on.
CSoundViewer::~CSoundViewer() = default;

void CSoundViewer::createControls(CEScrollBox* scrollBox, CEPanel* /*toolbar*/)
{
    CEDesktop* desktop = getOwner() ? getOwner()->getDesktop() : nullptr;
    if (!scrollBox || !desktop)
        return;
    m_play = new CEButton(desktop, scrollBox, new CEStdButtonPainter());
    m_play->setBounds(10, 10, 100, 20);
    m_play->setCaption(CQelString(u"Play"));
    m_play->keyHandler = this;
    m_stop = new CEButton(desktop, scrollBox, new CEStdButtonPainter());
    m_stop->setBounds(120, 10, 100, 20);
    m_stop->setCaption(CQelString(u"Stop"));
    m_stop->keyHandler = this;
}

void CSoundViewer::destroyControls(CEScrollBox* scrollBox, CEPanel* /*toolbar*/)
{
    if (scrollBox)
        scrollBox->clearChildren();
    m_play = nullptr;
    m_stop = nullptr;
}

int CSoundViewer::receiveEvent(CQelOB* sender, int type, int /*param*/, CQelOB* /*object*/, bool* /*handled*/)
{
    if (type != GuiEventAction || !sender)
        return 0;
    CGeneralSoundInterface* sound = soundOf(getOwner());
    if (!sound)
        return 0;
    if (sender == m_play.get()) {
        if (m_channel != -1)
            sound->stopSound(m_channel);
        m_channel = m_file ? sound->playSound(m_file->getPath(), 0) : -1;
    } else if (sender == m_stop.get()) {
        if (m_channel != -1)
            sound->stopSound(m_channel);
        m_channel = -1;
    }
    return 0;
}

// ------------------------------------------------------------------- image

CImageEditor::CImageEditor(C2DEditor* owner, QelGame::GameImage* image) : CSubEditor(owner), m_image(image)
{
    CEDesktop* desktop = owner ? owner->getDesktop() : nullptr;
    CQelCanvas* canvas = desktop ? desktop->getCanvas() : nullptr;
    m_bitmap = canvas ? canvas->CreateCBitmap() : nullptr;
    if (m_bitmap && m_image) {
        m_bitmap->loadFromFile(m_image->getPath(), true, true, 0);
        m_image->setBitmapWidth(m_bitmap->getWidth());
        m_image->setBitmapHeight(m_bitmap->getHeight());
        m_image->setAlphaChannel(m_bitmap->getFormat() == 3);
    }
    m_model = m_bitmap ? static_cast<CDataModel*>(new CImageDataModel(m_bitmap.get())) : new CDummyDataModel();
}

CImageEditor::~CImageEditor() = default;

} // namespace QelEditor
