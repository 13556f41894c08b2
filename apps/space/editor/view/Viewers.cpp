/*
 * Shows sound, model and image files inside the 2D editor. The constructors load or measure the
 * file, createControls fills the scroll box, and receiveEvent finds out what was used by comparing
 * the sender with the controls held by the viewer. Sound and game world are reached through the
 * owner's object host. The sound engine is looked up anew at each click, while the model viewer
 * remembers the net system it was built with and compares it with the current one before it
 * touches its entity. The image class has no controls of its own and writes what it loaded back
 * into the file entry.
 */
#include "view/Viewers.h"

#include "audio/SoundSources.h"
#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "control/Button.h"
#include "control/Label.h"
#include "control/ListBox.h"
#include "control/ScrollBar.h"
#include "control/ScrollBox.h"
#include "desktop/Desktop.h"
#include "gamedir/GameFile.h"
#include "model/DataModel.h"
#include "engine/MeshDescription.h"
#include "io/ValueText.h"
#include "painter/StdButtonPainters.h"
#include "painter/StdListPainters.h"
#include "painter/StdScrollPainters.h"
#include "server/NetInterfaces.h"
#include "server/NetModelRecords.h"
#include "sound/SoundInterfaces.h"
#include "view/TwoDEditor.h"

namespace QelEditor {

namespace {

// A missing owner, host or engine gives null, which receiveEvent takes as having no sound.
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
    // The entry's length is the file's own, as the image viewer takes the
    // picture's size: the entry's default (4 s) told nothing.
    if (auto* sound = dynamic_cast<QelGame::GameSound*>(file)) {
        const double seconds = soundFileSeconds(file->getPath());
        // A negative result leaves the entry's length as it was; zero is accepted as a length.
        if (seconds >= 0.0)
            sound->setLength(static_cast<float>(seconds));
    }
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

// m_channel is left alone, so a sound that is playing is not stopped when the buttons go.
void CSoundViewer::destroyControls(CEScrollBox* scrollBox, CEPanel* /*toolbar*/)
{
    if (scrollBox)
        scrollBox->clearChildren();
    m_play = nullptr;
    m_stop = nullptr;
}

int CSoundViewer::receiveEvent(CQelOB* sender, int type, int /*param*/, CQelOB* /*object*/, bool* /*handled*/)
{
    // The null test matters: without controls m_play is null too, and a null sender would pass for
    // the Play button.
    if (type != GuiEventAction || !sender)
        return 0;
    CGeneralSoundInterface* sound = soundOf(getOwner());
    if (!sound)
        return 0;
    if (sender == m_play.get()) {
        // The old channel is stopped first, because its number is overwritten below and Stop could
        // no longer reach it. -1 means that no channel is held.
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

// ------------------------------------------------------------------- model

namespace {

const char16_t* kindCaption(int kind)
{
    switch (kind) {
    case CModelViewer::kindMesh:
        return u"Cloneable Mesh";
    case CModelViewer::kindSubMeshes:
        return u"Cloneable Sub Meshes";
    case CModelViewer::kindModels:
        return u"Models";
    case CModelViewer::kindSkelet:
        return u"Skelet";
    default:
        return u"None";
    }
}

// "%f" form: six digits after the point.
CQelString floatText(double value)
{
    // The value is narrowed to float first, so digits beyond float precision are lost: 16777217
    // prints as 16777216.000000.
    return floatToString(float(value));
}

// Also serves as the test whether the entity still exists: when the result differs from m_net, the
// world that owned m_entity is gone and the pointer must not be used.
QelGame::NetSystem* netOf(C2DEditor* owner)
{
    CEditorObjectHost* host = owner ? owner->getObjectHost() : nullptr;
    return host ? host->getNetSystem() : nullptr;
}

} // namespace

CModelViewer::CModelViewer(C2DEditor* owner, QelGame::GameFile* file) : CSubEditor(owner), m_file(file)
{
    m_model = new CDummyDataModel();
    // The order is fixed: applySliders reads 0 to 2 as the angles and 3 as the distance, and
    // createControls presets number 3.
    m_sliders = {SDataDisplay{nullptr, nullptr, CQelString(u"X"), 0, 360.0f},
                 SDataDisplay{nullptr, nullptr, CQelString(u"Y"), 0, 360.0f},
                 SDataDisplay{nullptr, nullptr, CQelString(u"Z"), 0, 360.0f},
                 SDataDisplay{nullptr, nullptr, CQelString(u"Distance"), 0.01f, 30.0f}};
    m_net = netOf(owner);
    if (m_file)
        m_path = m_file->getPath();
    if (m_net) {
        QelGame::NetModelGroupInfo info;
        m_net->loadModelGroup(m_path, info);
        m_kind = info.kind;
        m_loadTime = info.loadTime;
        for (const QelGame::NetModelGroupInfo::Entry& e : info.entries)
            m_entries.push_back(Entry{e.name, e.length, e.loop});
        const TMeshDescription none;
        switch (m_kind) {
        case kindMesh:
            m_net->precacheModelData(m_path);
            m_entity = m_net->createEntity(CVector3(0, 0, 0));
            if (m_entity)
                m_entity->setModel(m_path, none);
            break;
        // The entity starts without a model; receiveEvent gives it one when a sub-mesh is picked
        // in the list.
        case kindSubMeshes:
            m_net->precacheModelData(m_path);
            m_entity = m_net->createEntity(CVector3(0, 0, 0));
            break;
        // The same file supplies both the skelet and the meshes, so both are precached before the
        // entity gets them.
        case kindModels: {
            m_net->precacheModelData(m_path);
            m_net->precacheSkelet(m_path);
            m_entity = m_net->createEntity(CVector3(0, 0, 0));
            TMeshDescription skinned;
            skinned.m_meshmode = 2;
            if (m_entity) {
                m_entity->setSkelet(m_path, skinned, nullptr, CVector3(0, 0, 0), CVector3(0, 0, 0), CVector3(1, 1, 1));
                m_entity->setModel(0, m_path);
            }
            m_animated = true;
            break;
        }
        case kindSkelet:
            m_net->precacheSkelet(m_path);
            m_entity = m_net->createEntity(CVector3(0, 0, 0));
            if (m_entity)
                m_entity->setSkelet(m_path, none, nullptr, CVector3(0, 0, 0), CVector3(0, 0, 0), CVector3(1, 1, 1));
            m_animated = true;
            break;
        // Folds values outside the enum into kindNone, so that later comparisons with kindNone
        // hold for them as well.
        default:
            m_kind = kindNone;
            break;
        }
    }
    // Also runs without a net system: the kind is then kindNone and the load time 0, which gives
    // "None (0.000000)".
    m_caption = CQelString(kindCaption(m_kind)) + u" (" + floatText(m_loadTime) + u")";
}

CModelViewer::~CModelViewer()
{
    // The entity belongs to the world it was made in; once that game has
    // ended it is gone with it.
    if (m_entity && netOf(getOwner()) == m_net)
        m_entity->Destroy();
}

void CModelViewer::createControls(CEScrollBox* scrollBox, CEPanel* /*toolbar*/)
{
    CEDesktop* desktop = getOwner() ? getOwner()->getDesktop() : nullptr;
    if (!scrollBox || !desktop)
        return;
    m_captionLabel = new CELabel(desktop, scrollBox, new CEStdLabelPainter());
    m_captionLabel->setBounds(10, 10, 100, 20);
    m_captionLabel->setText(m_caption);
    m_secondLabel = new CELabel(desktop, scrollBox, new CEStdLabelPainter());
    m_secondLabel->setBounds(10, 32, 100, 20);
    // Rows are 22 apart: the sliders stand at 32, 54, 76 and 98, the list at 120. For an animated
    // model Play is at 120, Stop at 142 and the info label at 164; otherwise the info label is at
    // 120 beside the list.
    int y = 32;
    for (SDataDisplay& row : m_sliders) {
        row.bar = new CEScrollBar(desktop, scrollBox, new CEStdScrollBarPainter());
        row.bar->setOrientation(true);
        row.bar->setBounds(10, y, 200, 20);
        row.bar->setMin(row.minimum);
        row.bar->setMax(row.maximum);
        row.bar->keyHandler = this;
        row.label = new CELabel(desktop, scrollBox, new CEStdLabelPainter());
        row.label->setBounds(220, y, 50, 20);
        row.label->setText(row.name + u" = 0");
        y += 22;
    }
    // Set before applySliders runs below, so the model first appears at distance 3.
    m_sliders[3].bar->setPosition(3.0f);
    m_list = new CEListBox(desktop, scrollBox, new CEStdListBoxPainter());
    m_list->setBounds(10, y, 200, 80);
    m_list->keyHandler = this;
    // The rows must keep the order of m_entries, because receiveEvent uses the selected row's
    // index for that vector.
    for (const Entry& e : m_entries)
        m_list->addItem(e.name);
    if (m_animated) {
        m_play = new CEButton(desktop, scrollBox, new CEStdButtonPainter());
        m_play->setBounds(220, y, 100, 20);
        m_play->setCaption(CQelString(u"Play"));
        m_play->keyHandler = this;
        m_stop = new CEButton(desktop, scrollBox, new CEStdButtonPainter());
        m_stop->setBounds(220, y + 22, 100, 20);
        m_stop->setCaption(CQelString(u"Stop"));
        m_stop->keyHandler = this;
        y += 44;
    }
    m_infoLabel = new CELabel(desktop, scrollBox, new CEStdLabelPainter());
    m_infoLabel->setBounds(220, y, 100, 20);
    m_infoLabel->setText(CQelString(u"-"));
    applySliders();
}

// Names and ranges of the sliders stay, so createControls can fill the rows again. The entity
// stays too; the destructor removes it.
void CModelViewer::destroyControls(CEScrollBox* scrollBox, CEPanel* /*toolbar*/)
{
    if (scrollBox)
        scrollBox->clearChildren();
    for (SDataDisplay& row : m_sliders) {
        row.bar = nullptr;
        row.label = nullptr;
    }
    m_captionLabel = nullptr;
    m_secondLabel = nullptr;
    m_infoLabel = nullptr;
    m_list = nullptr;
    m_play = nullptr;
    m_stop = nullptr;
}

// Runs once after the controls are made, then on slider events and list actions. A bar standing at
// 90 in the first row gives "X = 90.000000".
void CModelViewer::applySliders()
{
    for (SDataDisplay& row : m_sliders)
        if (row.bar && row.label)
            row.label->setText(row.name + u" = " + floatText(row.bar->getPosition()));
    // A missing bar counts as 0, so this can run without controls.
    auto at = [this](int i) { return m_sliders[size_t(i)].bar ? m_sliders[size_t(i)].bar->getPosition() : 0.0f; };
    placeModel(at(3), at(0), at(1), at(2));
}

void CModelViewer::placeModel(float distance, float x, float y, float z)
{
    if (!m_entity || netOf(getOwner()) != m_net)
        return;
    CEditorObjectHost* host = getOwner() ? getOwner()->getObjectHost() : nullptr;
    CVector3 origin, direction;
    // Without a view point the entity keeps both its old rotation and its old position.
    if (!host || !host->getViewPoint(origin, direction))
        return;
    QelGame::NetRotation rotation;
    rotation.angles = CVector3(x, y, z);
    m_entity->setRotation(rotation);
    // With origin (0, 0, 2), direction (1, 0, 0) and distance 3 the model stands at (3, 0, 2). The
    // view is read only at this call, so the model does not follow a moving player until
    // applySliders runs again.
    m_entity->setPosition(origin + direction * distance);
}

int CModelViewer::receiveEvent(CQelOB* sender, int type, int /*param*/, CQelOB* /*object*/, bool* /*handled*/)
{
    if (!sender)
        return 0;
    // Stands before the GuiEventAction test, because a slider's event of any type updates the
    // labels and the model.
    for (const SDataDisplay& row : m_sliders)
        if (sender == row.bar.get()) {
            applySliders();
            return 0;
        }
    if (type != GuiEventAction)
        return 0;
    if (sender == m_list.get()) {
        const int index = m_list->getSelectedIndex();
        // Null when no row is selected or the index lies outside m_entries; the branches below
        // rely on this test.
        const Entry* picked = index >= 0 && size_t(index) < m_entries.size() ? &m_entries[size_t(index)] : nullptr;
        if (m_kind == kindSubMeshes && picked) {
            m_caption = CQelString(u"Cloneable Sub Meshes");
            // A sub-mesh is addressed as file path, "$" and entry name: "tree.mdl" with the entry
            // "leaf" gives "tree.mdl$leaf".
            const CQelString path = m_path + u"$" + picked->name;
            if (m_entity && netOf(getOwner()) == m_net)
                m_entity->setModel(path, TMeshDescription());
            if (m_infoLabel)
                m_infoLabel->setText(path);
        } else if ((m_kind == kindModels || m_kind == kindSkelet) && picked) {
            // Picking only remembers the name; the animation starts with Play. The info label then
            // reads, for example, "walk (1.250000) - Looping".
            m_animation = picked->name;
            CQelString info = picked->name + u" (" + floatText(picked->length) + u")";
            if (picked->loop)
                info = info + u" - Looping";
            if (m_infoLabel)
                m_infoLabel->setText(info);
        } else if (m_kind == kindNone) {
            m_caption = CQelString(u"None");
        }
        if (m_captionLabel)
            m_captionLabel->setText(m_caption);
        applySliders();
    } else if (sender == m_play.get()) {
        // Does nothing until an animation has been picked, as the name is empty before that.
        if (!m_animation.isEmpty() && m_entity && netOf(getOwner()) == m_net)
            m_entity->playAnimation(0, m_animation, 1.0f, 0, 1.0f);
    } else if (sender == m_stop.get()) {
        if (m_entity && netOf(getOwner()) == m_net)
            m_entity->resetAnimation(0);
    }
    return 0;
}

// ------------------------------------------------------------------- image

CImageEditor::CImageEditor(C2DEditor* owner, QelGame::GameImage* image) : CSubEditor(owner), m_image(image)
{
    CEDesktop* desktop = owner ? owner->getDesktop() : nullptr;
    CQelCanvas* canvas = desktop ? desktop->getCanvas() : nullptr;
    // Without a canvas there is no bitmap: the file entry stays unchanged and the dummy model is
    // used.
    m_bitmap = canvas ? canvas->CreateCBitmap() : nullptr;
    if (m_bitmap && m_image) {
        // Loading comes first, since the size and alpha flag written to the entry are read from
        // the bitmap.
        m_bitmap->loadFromFile(m_image->getPath(), true, true, 0);
        m_image->setBitmapWidth(m_bitmap->getWidth());
        m_image->setBitmapHeight(m_bitmap->getHeight());
        m_image->setAlphaChannel(m_bitmap->getFormat() == 3);
    }
    // The cast gives both branches a common type; the two model classes are different pointer
    // types that do not convert to each other.
    m_model = m_bitmap ? static_cast<CDataModel*>(new CImageDataModel(m_bitmap.get())) : new CDummyDataModel();
}

CImageEditor::~CImageEditor() = default;

} // namespace QelEditor
