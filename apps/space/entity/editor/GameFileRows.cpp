// The editor rows of the game folder's file objects and of trigger class
// files. Numeric rows span -1000000000 to 1000000000. The structure pass
// (b == 1) adds nothing of its own: these objects hold no stored lists.
#include "editor/RowPasses.h"
#include "gamedir/GameFile.h"
#include "gamedir/TriggerClassFile.h"
#include "gui-description/Enumeration.h"
#include "gui-description/GUICreator.h"
#include "sense/TriggerClass.h"
#include "store/Instances.h"

namespace QelGame {

namespace {
using editor_rows::kWideBound;
// The same limit as kWideBound; float holds 1000000000 exactly, so both kinds of rows end at the
// same value.
constexpr float kWideFloat = editor_rows::kWideFloatBound;

// Also false for a null creator, so a caller may use the creator after this one test.
bool isPanelPass(CGUICreator* creator, int b) { return creator && !editor_rows::isStructurePass(b); }
} // namespace

void GameEntityFile::createGUI(CGUICreator* creator, int a, int b)
{
    // No pass is filtered out here: the structure pass has to reach the contained object too, or
    // its stored lists would be missing from the tree. A file without an object adds nothing.
    if (creator && getObject())
        getObject()->createGUI(creator, a, b);
}

void GameTriggerClassFile::createGUI(CGUICreator* creator, int a, int b)
{
    // Forwards both passes unchanged and leaves it to the object to tell them apart.
    if (creator && getObject())
        getObject()->createGUI(creator, a, b);
}

void GameImage::createGUI(CGUICreator* creator, int /*a*/, int b)
{
    if (!isPanelPass(creator, b))
        return;
    creator->addInt(CQelString(u"BitmapWidth"), -kWideBound, kWideBound, &m_bitmapWidth, this);
    creator->addInt(CQelString(u"BitmapHeight"), -kWideBound, kWideBound, &m_bitmapHeight, this);
    creator->addBool(CQelString(u"AlphaChannel"), &m_alphaChannel, this);
}

void GameSound::createGUI(CGUICreator* creator, int /*a*/, int b)
{
    if (!isPanelPass(creator, b))
        return;
    creator->addFloat(CQelString(u"Length"), -kWideFloat, kWideFloat, &m_length, this);
    creator->addBool(CQelString(u"Stereo"), &m_stereo, this);
}

void TriggerClassFile::createGUI(CGUICreator* creator, int /*a*/, int b)
{
    if (!isPanelPass(creator, b))
        return;
    creator->addString(CQelString(u"Name"), m_name, this);
    creator->addString(CQelString(u"Parent"), m_parent, this);
    creator->addFloat(CQelString(u"MinimumSense"), -kWideFloat, kWideFloat, m_minimumSense, this);
    creator->addFloat(CQelString(u"DecreasePerUnit"), -kWideFloat, kWideFloat, m_decreasePerUnit, this);
    qel_refptr<CBasicEnumeration> decrease(new CBasicEnumeration());
    // The item numbers are the type indexes from 0 to triggerDecreaseTypeCount - 1, and the row
    // stores the chosen index in m_decreaseType. Reordering the types would therefore change the
    // meaning of stored values.
    for (int type = 0; type < QelGraph::triggerDecreaseTypeCount; ++type)
        decrease->addItem(type, QelGraph::triggerDecreaseTypeName(type));
    // The local reference to the enumeration ends with this method.
    creator->addEnum(CQelString(u"DecreaseType"), decrease.get(), m_decreaseType, this);
    creator->addFloat(CQelString(u"TravelSpeed"), -kWideFloat, kWideFloat, m_travelSpeed, this);
    creator->addBool(CQelString(u"VisibleTest"), m_visibleTest, this);
}

} // namespace QelGame
