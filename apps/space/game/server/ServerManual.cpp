// The help pages of the manual and the item icon atlas, both loaded while
// the server is built.
#include "resource/XMLBitmap.h"
#include "server/Server.h"
#include "text/TextFile.h"
#include "text/Translation.h"

namespace QelGame {

namespace {
// The page of each help text; null for the equip-item key. A tool page is
// followed by the tool help.
struct Page {
    Server::HelpText text;
    const char16_t* file;
    bool toolPage;
};
constexpr Page kPages[] = {
    {Server::helpCollectedItems, u"manual/collecteditems.html", false},
    {Server::helpOpenInventory, u"manual/openinventory.html", false},
    {Server::helpPlaceObject, u"manual/placeobject.html", false},
    {Server::helpTool, u"manual/tool.html", false},
    {Server::helpEarthTool, u"manual/earth.html", true},
    {Server::helpUniversalTool, u"manual/universal.html", true},
    {Server::helpUniversalToolSecond, u"manual/universal.html", true},
    {Server::helpPlantTool, u"manual/plant.html", true},
    {Server::helpStoneTool, u"manual/stone.html", true},
    {Server::helpStartGame, u"manual/startgame.html", false},
    {Server::helpEquipItemKey, nullptr, false},
    {Server::helpCraftItem, u"manual/craftitem.html", false},
};
static_assert(sizeof(kPages) / sizeof(kPages[0]) == Server::kHelpTextCount);
} // namespace

void Server::registerManualPages()
{
    CLanguageSystem* language = CLanguageSystem::getInstance();
    for (const Page& page : kPages) {
        CQelString text;
        if (page.file) {
            loadFromFileSystem(text, language->translate(CQelString(page.file, false)));
        } else {
            text = CQelString(u"m_help_equipitem");
        }
        if (page.toolPage)
            text.append(getHelpText(helpTool));
        setHelpText(page.text, text);
    }
}

void Server::loadItemIcons()
{
    setIconAtlas(new CXMLBitmapController());
    getIconAtlas()->getBitmap(CQelString(kItemAtlasImage, false), CQelString(kItemAtlasLayout, false));
}

} // namespace QelGame
