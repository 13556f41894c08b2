// The server's content as wiki text: one page per block, recipe, placeable
// object, crafted entity and plant, seven overview tables, an icon per item class
// and a picture per recipe. The pages are built in memory and written at the
// end, each file through a temporary file, as UTF-8 with line feeds.
#include "server/Server.h"
#include "server/ServerWiki.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "content/VoxelMeshDescription.h"
#include "core/Log.h"
#include "entity/GameEntity.h"
#include "font/QelFont.h"
#include "io/FileStream.h"
#include "inventory/InventoryData.h"
#include "item/ItemModul.h"
#include "item/ItemRecipe.h"
#include "server/EntityFactory.h"
#include "server/NetInterfaces.h"
#include "plant/PlantLifeCycle.h"
#include "software/BinBitmap.h"
#include "text/TextConvert.h"
#include "text/Translation.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"
#include "voxeltool/VoxelBlock.h"
#include "voxeltool/VoxelMeshModul.h"

namespace QelGame {

namespace {

// fitLabelToWidth cuts labels at this width in pixels. A picture cell is 96 wide and its label is
// centred at 48, so even a label just under 92 stays about 2 pixels away from the neighbouring
// cell on each side.
constexpr float kLabelWidth = 92.0f;
const char* const kTableOpen = "{| class=\"wikitable\"";

// The page file, then the overview tables in the order they are opened and
// closed.
enum WikiFile { fInfo, fBlocks, fSolidBlocks, fPlants, fItems, fRecipes, fVoxelMesh, fEntities, fCount };
// The names stand in the order of WikiFile, because writeFiles pairs kFileNames[f] with m_text[f].
// A new file needs its enum value and its name at the same position, before fCount.
const char* const kFileNames[fCount] = {"wikiinfo.txt",          "wikioverviewblocks.txt",
                                        "wikioverviewsolidblocks.txt", "wikioverviewplantsblocks.txt",
                                        "wikioverviewitems.txt", "wikioverviewrecipes.txt",
                                        "wikioverviewvoxelmesh.txt", "wikioverviewentitites.txt"};

std::string utf8(const CQelString& text)
{
    return toUtf8(text);
}

// A float or double as "%g" writes it: six significant digits.
std::string number(double value)
{
    // The longest results of "%g" are of the form "-1.79769e+308", so 64 characters are ample. As
    // examples, 0.1f widened to double still prints "0.1", and 1234567 prints "1.23457e+06".
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string doubled(const std::string& text)
{
    return "[[" + text + "|" + text + "]]";
}

// Serves a single export. The constructor gathers the classes, the page methods append to the
// texts in m_text, and writeFiles puts them on disk at the end of run(). Nothing clears m_text, so
// a second run() on the same object would append everything again after the closed tables.
class WikiWriter {
public:
    WikiWriter(Server* server, const CQelString& folder, const CQelString& font)
        : m_server(server), m_folder(folder), m_font(font)
    {
        // The factory's keys (a class may stand under several) and every
        // other named class (the block and recipe classes of the user list),
        // in the order of the keys.
        std::map<CQelString, EntityClass*> byKey(server->getEntityClassNames());
        // Runs after the map was filled from the server's list, so where both know a key the
        // factory's class replaces the other. find() asks the factory first for the same
        // precedence.
        server->getEntityFactory()->forEachClass(
            [&byKey](const CQelString& key, EntityClass* cls) { byKey[key] = cls; });
        m_classes.assign(byKey.begin(), byKey.end());
    }

    bool run()
    {
        // Starts at fBlocks because fInfo, the first value, holds the pages and is no table. The
        // loop that writes the closing marks must cover the same range.
        for (int f = fBlocks; f < fCount; ++f)
            line(f, kTableOpen);
        std::set<CQelString> exported;
        for (const auto& [key, cls] : m_classes) {
            // A class that stands under several keys gets one page, under the first of its keys in
            // sorted order, since the set remembers entity names. The null test comes first
            // because the name is read from the class.
            if (!cls || !exported.insert(cls->getEntityName()).second)
                continue;
            if (itemModulOfClass(cls))
                exportClass(key, cls);
        }
        // Plants come from their own list and look up their class by name, so a class that already
        // got a page above can appear again as a plant.
        for (int i = 0; i < m_server->getPlantLifeCycleCount(); ++i)
            if (PlantLifeCycle* plant = m_server->getPlantLifeCycle(i))
                plantPage(plant);
        // Rows are appended while the pages are built, so the tables may only be closed after the
        // last class and the last plant.
        for (int f = fBlocks; f < fCount; ++f)
            line(f, "|}");
        return writeFiles();
    }

private:
    // Appends to memory only. The "\n" here is what gives the files their line feeds, and a text
    // that itself holds line breaks goes in unchanged.
    void line(int file, const std::string& text) { m_text[file] += text + "\n"; }

    // Every icon is drawn and encoded once per run.
    qel_refptr<CBinBitmap> icon(EntityClass* cls)
    {
        // find() can hand in null for an unknown name, so this test stands before anything that
        // reads the class. The callers must expect a null picture in return.
        if (!itemModulOfClass(cls))
            return nullptr;
        const CQelString name = getItemIconFileName(cls);
        // The cache goes by file name and not by class: classes whose names lead to the same file
        // share one picture, and that file is not drawn again.
        auto found = m_icons.find(name);
        if (found != m_icons.end())
            return found->second;
        qel_refptr<CBinBitmap> drawn = m_server->renderItemIcon(cls, m_folder + u"/" + name);
        // renderItemIcon gets the path as well and returns the picture, so a missing file is
        // noticed by looking for it afterwards. A class for which nothing was drawn does not count
        // as a failure of the export.
        if (drawn && !fileExists(m_folder + u"/" + name))
            m_failed = true;
        // A null result is stored too. The lookup above then finds the entry and returns null,
        // without trying to draw the class again.
        m_icons[name] = drawn;
        return drawn;
    }

    static bool fileExists(const CQelString& path)
    {
        // With the error code passed in, exists() reports a file system error as false instead of
        // throwing, and icon() then treats the file as missing.
        std::error_code error;
        return std::filesystem::exists(std::filesystem::path(utf8(path)), error);
    }

    EntityClass* find(const CQelString& name) const
    {
        if (EntityClass* cls = m_server->getEntityFactory()->findEntityClass(name))
            return cls;
        return m_server->getEntityClassByName(name);
    }

    std::string displayName(const CQelString& name) const { return utf8(m_server->getItemNameOfClass(name)); }

    // The block-type record, null for a type outside the tables.
    COstrelInfo* blockInfo(int type) const
    {
        // The network system and its controller may both be absent, and the type is checked
        // against the table size before it is used as an index. Callers take null as "does not
        // smelt, does not burn".
        NetSystem* net = m_server->getNetSystem();
        COstrelController* controller = net ? net->getVoxelController() : nullptr;
        if (!controller || type < 0 || type >= Server::kBlockTypeCount)
            return nullptr;
        return controller->getBlockInfo(type);
    }

    // The entity name of the block class of the type, or none (reported).
    EntityClass* blockClass(int type) const
    {
        EntityClass* cls = type >= 0 && type < Server::kBlockTypeCount ? m_server->getBlockEntityClass(type) : nullptr;
        if (!cls)
            qelLogLine("BlockType not found: " + std::to_string(type));
        return cls;
    }

    void exportClass(const CQelString& key, EntityClass* cls)
    {
        // game and item are used below without a test, since run() calls this only for classes in
        // which itemModulOfClass found a module.
        auto* game = dynamic_cast<GameEntity*>(cls);
        ItemModul* item = game->getItemModul();
        // The result is dropped on purpose: the call is made for the icon file, which the page
        // names. The picture stays in the cache for the recipe pictures.
        icon(cls);
        // A recipe is tied to its product by name alone: the class "Lamp" is made by
        // "Lamp_Recipe". Null means that there is no such class, and the pages then leave out the
        // sentence about it.
        EntityClass* recipeClass = find(cls->getEntityName() + u"_Recipe");
        line(fInfo, "$$$$Pagename: " + utf8(key));
        // The first branch that fits decides the page, so the order matters: a class with both a
        // recipe and a mesh gets the recipe page. A block of a kind other than 0 or 1 gets no more
        // than its page name line, and so does an item that is neither block, recipe nor mesh and
        // has no recipe class.
        if (VoxelBlock* block = game->getVoxelBlock()) {
            if (block->getBlockKind() == 0 || block->getBlockKind() == 1)
                blockPage(game, item, block, recipeClass);
        } else if (item->getRecipe()) {
            recipePage(game, item, item->getRecipe());
        } else if (VoxelMeshModul* mesh = game->getVoxelMeshModul()) {
            meshPage(game, item, mesh, recipeClass);
        } else if (recipeClass) {
            entityPage(game, item, recipeClass);
        }
    }

    // Gives the cells of one row; the caller writes the "|-" that starts the row. The last cell is
    // the item's description, except for recipes, which pass "- ".
    std::string overviewRow(EntityClass* cls, ItemModul* item, const std::string& last) const
    {
        return "| " + utf8(getItemIconWikiLink(cls)) + " || " + doubled(utf8(item->getItemName())) + " || " + last;
    }

    void blockPage(GameEntity* cls, ItemModul* item, VoxelBlock* block, EntityClass* recipeClass)
    {
        // exportClass lets only the kinds 0 and 1 through, so anything that is not solid here is a
        // voxel block.
        const bool solid = block->getBlockKind() == 0;
        const int overview = solid ? fSolidBlocks : fBlocks;
        line(overview, "|-");
        line(overview, overviewRow(cls, item, utf8(item->getItemDescription())));
        const std::string name = utf8(item->getItemName());
        const std::string entity = utf8(cls->getEntityName());
        COstrelInfo* info = blockInfo(block->getBlockType());
        const bool smelts = info && info->smelts;
        std::string smeltName;
        // The name is worked out once for both the template and the sentence near the end of the
        // page. If the result type has no class, blockClass logs it and the page shows "NOTFOUND".
        if (smelts) {
            EntityClass* result = blockClass(info->smeltType);
            smeltName = result ? displayName(result->getEntityName()) : "NOTFOUND";
        }
        line(fInfo, "{{Block");
        line(fInfo, "|name=" + name);
        line(fInfo, "|iconname=" + utf8(getItemIconFileName(cls)));
        line(fInfo, "|internname=" + entity);
        line(fInfo, solid ? "|type=Solid Block" : "|type=Voxel Block");
        line(fInfo, "|health=" + number(double(block->getHealth())));
        line(fInfo, std::string("|renewable=") + (block->getRenewable() ? "Yes" : "No"));
        // The page gives 64 times the item's weight, so a weight of 0.5 appears as 32. The product
        // is rounded to float before it is printed.
        line(fInfo, "|weight=" + number(double(float(item->getWeight() * 64.0f))));
        line(fInfo, std::string("|burnable=") + (info && info->burnable ? "Yes" : "No"));
        // A divisor of 0 or below spreads no heat.
        const int divisor = info ? info->heatLoss : 4;
        // Integer division: a divisor of 4 gives 4, 5 gives 3, and anything above 16 gives 0.
        // Without a block record the divisor is taken as 4, so the page shows 4.
        line(fInfo, "|heatspread=" + std::to_string(divisor > 0 ? 16 / divisor : 0));
        if (smelts)
            line(fInfo, "|smelting=" + smeltName);
        line(fInfo, "}}");
        line(fInfo, "'''" + name + (solid ? "''' is a solid block. " : "''' is a voxel block. "));
        line(fInfo, "==Description==");
        line(fInfo, utf8(item->getItemDescription()));
        line(fInfo, "");
        if (recipeClass) {
            line(fInfo, "This block can be created with the " + doubled(displayName(recipeClass->getEntityName())) +
                            ".");
            line(fInfo, "");
        }
        // The users are collected before anything is written, so that the heading and the table
        // appear only if at least one recipe contains this block.
        std::vector<EntityClass*> users;
        for (const auto& [key, other] : m_classes) {
            ItemModul* otherItem = itemModulOfClass(other);
            if (otherItem && otherItem->getRecipe() && otherItem->getRecipe()->containsElement(cls->getEntityName()))
                users.push_back(other);
        }
        if (!users.empty()) {
            line(fInfo, "This block is used in the following recipes: ");
            line(fInfo, kTableOpen);
            for (EntityClass* user : users) {
                line(fInfo, "|-");
                line(fInfo, "| " + utf8(getItemIconWikiLink(user)) + " || " +
                                doubled(utf8(itemModulOfClass(user)->getItemName())) + " ");
            }
            line(fInfo, "|}");
        }
        // Smelting is stored with the source block, so the way back needs a search: if A smelts to
        // B, the page of B finds A here. Every block page walks all classes, for this and for the
        // recipe users, so the time grows with blocks times classes.
        for (const auto& [key, other] : m_classes) {
            auto* game = dynamic_cast<GameEntity*>(other);
            VoxelBlock* otherBlock = game && game->getItemModul() ? game->getVoxelBlock() : nullptr;
            COstrelInfo* otherInfo = otherBlock ? blockInfo(otherBlock->getBlockType()) : nullptr;
            if (!otherInfo || !otherInfo->smelts)
                continue;
            EntityClass* result = blockClass(otherInfo->smeltType);
            // Compares class pointers. A source whose result type has no class yields null, which
            // never equals this block, and blockClass logs that type again on each block page.
            if (result != cls)
                continue;
            line(fInfo, "This block can be created by [[smelting|smelting]] " +
                            doubled(displayName(other->getEntityName())) + ".");
            line(fInfo, "");
        }
        if (smelts) {
            line(fInfo, "If heated this block will smelt to " + doubled(smeltName));
            line(fInfo, "");
        }
        line(fInfo, "[[Category:Blocks]]");
        line(fInfo, solid ? "[[Category:Solid Blocks]]" : "[[Category:Voxel Blocks]]");
    }

    void recipePage(GameEntity* cls, ItemModul* item, COstrelRecipe* recipe)
    {
        line(fRecipes, "|-");
        line(fRecipes, overviewRow(cls, item, "- "));
        const std::string name = utf8(item->getItemName());
        const std::string entity = utf8(cls->getEntityName());
        const TOstrelOneElement& result = recipe->getResult();
        line(fInfo, "{{Recipe");
        line(fInfo, "|name=" + name);
        line(fInfo, "|internname=" + entity);
        line(fInfo, "|iconname=" + utf8(getItemIconFileName(cls)));
        line(fInfo, "|result=" + displayName(result.getEntityClass()));
        line(fInfo, "|resultcount=" + std::to_string(result.getCount()));
        line(fInfo, "|technologylevel=" + std::to_string(item->getBuildingTechnologyLevel()));
        line(fInfo, "|tool=" + utf8(recipe->getTool()));
        line(fInfo, "}}");
        line(fInfo, "==Ingredients==");
        line(fInfo, "Result: " + std::to_string(result.getCount()) + " x [[" + displayName(result.getEntityClass()) +
                        "]]");
        line(fInfo, kTableOpen);
        // The cells are listed column by column: a recipe 2 wide and 3 high gives (0,0), (0,1),
        // (0,2), (1,0) and so on. recipePicture walks in the same order, so the table and the
        // picture agree.
        for (int x = 0; x < recipe->getWidth(); ++x)
            for (int y = 0; y < recipe->getHeight(); ++y) {
                const TOstrelOneElement& cell = recipe->getCell(x, y);
                line(fInfo, "|-");
                line(fInfo, "| " + doubled(displayName(cell.getEntityClass())) + "||" + std::to_string(cell.getCount()));
            }
        line(fInfo, "|}");
        recipePicture(recipe, getRecipePictureFileName(cls));
        line(fInfo, "");
        line(fInfo, "[[Image:" + utf8(getRecipePictureFileName(cls)) + "|alt=Recipe|" + name + "]]");
        line(fInfo, "[[Category:Recipes]]");
    }

    // The icon of the class of that name stretched into the rectangle, and
    // the label centred over it at y.
    // A name without an icon leaves the rectangle empty.
    void drawCell(CQelCanvas* canvas, const CQelString& className, int count, const CRect& into, float centre,
                  float y)
    {
        // The source rectangle is the whole icon, whatever its size, so icons of any resolution
        // fill the same cell. The reference held in bitmap keeps the icon alive while it is drawn.
        if (qel_refptr<CBinBitmap> bitmap = icon(find(className)))
            canvas->DrawStretch(into, CRect(0, 0, float(bitmap->getWidth()), float(bitmap->getHeight())),
                                bitmap.get(), di_alpha_combine());
        const CQelString label =
            fitLabelToWidth(intToText(count) + u" x " + m_server->getItemNameOfClass(className), canvas);
        // The width is cut to whole pixels before it is halved: a label 45.6 wide counts as 45, so
        // with the centre at 48 it starts at 25.5.
        canvas->TextOutXY(centre - std::trunc(canvas->TextWidth(label)) / 2.0f, y, label);
    }

    static CQelString intToText(int v) { return fromUtf8(std::to_string(v)); }

    void recipePicture(COstrelRecipe* recipe, const CQelString& fileName)
    {
        // The upper limit also bounds the bitmap, whose width grows by 96 pixels with each cell. A
        // recipe of 2 by 3 cells makes a picture of 576 by 192.
        const int cells = recipe->getWidth() * recipe->getHeight();
        // A recipe without cells has no picture.
        if (cells <= 0 || cells > COstrelRecipe::kMaxCells)
            return;
        qel_refptr<CBinBitmap> bitmap(new CBinBitmap());
        bitmap->setSize(96 * cells, 192, 3);
        CBitmapCanvasAccess access;
        bitmap->lockCanvas(access);
        CQelCanvas* canvas = access.canvas;
        if (canvas) {
            const float w = float(bitmap->getWidth()), h = float(bitmap->getHeight());
            canvas->Rectangle(0, 0, w - 1, h - 1, di_normal());
            canvas->Font()->setName(m_font);
            int k = 0;
            for (int x = 0; x < recipe->getWidth(); ++x)
                for (int y = 0; y < recipe->getHeight(); ++y, ++k) {
                    const TOstrelOneElement& cell = recipe->getCell(x, y);
                    // The label of the result, drawn after the loop, sets no font of its own and
                    // uses the size and colour left by the last round.
                    canvas->Font()->setSize(8);
                    canvas->Font()->setColor(CVector3(0, 0, 0));
                    // The cells stand side by side in one row and not as a grid, and k is the
                    // running number. In a recipe 2 wide and 3 high, cell (1,0) has k = 3, so it
                    // starts at 288 and its 64 pixel icon spans 304 to 368.
                    const float left = 96.0f * float(k);
                    drawCell(canvas, cell.getEntityClass(), cell.getCount(), CRect(left + 16, 16, left + 80, 80),
                             left + 48, 2);
                }
            canvas->Pen()->setWidth(1);
            // The two lines part the ingredients, whose icons end at 80, from the result, whose
            // label starts at 98 and whose icon spans 112 to 176.
            canvas->Line(0, 92, w, 92);
            canvas->Line(0, 90, w, 90);
            const TOstrelOneElement& result = recipe->getResult();
            drawCell(canvas, result.getEntityClass(), result.getCount(), CRect(16, 112, 80, 176), 48, 98);
        }
        // The canvas is given back before the bitmap is saved, and also when lockCanvas supplied
        // none, so each lock has its unlock.
        bitmap->unlockCanvas(access);
        const CQelString path = m_folder + u"/" + fileName;
        // A picture that cannot be saved does not stop the export. It is logged and remembered in
        // m_failed, so that the remaining pages are still built and run() returns false in the
        // end.
        if (!bitmap->saveToFile(path, CQelBitmap::SavePNG)) {
            qelLogLine(u"Recipe picture not written: " + path);
            m_failed = true;
        }
    }

    // The overview row, the template and the description that placeable
    // objects and crafted entities share.
    void placeableHead(int overview, const char* templateLine, EntityClass* cls, ItemModul* item)
    {
        line(overview, "|-");
        line(overview, overviewRow(cls, item, utf8(item->getItemDescription())));
        const std::string name = utf8(item->getItemName());
        line(fInfo, templateLine);
        line(fInfo, "|name=" + name);
        line(fInfo, "|internname=" + utf8(cls->getEntityName()));
        line(fInfo, "|iconname=" + utf8(getItemIconFileName(cls)));
        line(fInfo, "}}");
        line(fInfo, "'''" + name + "''' is a placeable entity. ");
        line(fInfo, "==Description==");
        line(fInfo, utf8(item->getItemDescription()));
    }

    void meshPage(GameEntity* cls, ItemModul* item, VoxelMeshModul* mesh, EntityClass* recipeClass)
    {
        placeableHead(fVoxelMesh, "{{VoxelMesh", cls, item);
        // A mesh whose description is of another type gives null here, and the page then goes
        // without a sentence about its use.
        auto* description = dynamic_cast<CVoxelMeshDescription*>(mesh->getDescription());
        const std::string sentence = description ? modeSentence(description) : std::string();
        if (!sentence.empty()) {
            line(fInfo, sentence);
            line(fInfo, "");
        }
        const CQelString entity = cls->getEntityName();
        // Only these four entities get a recipe table. The text chosen here must equal the
        // recipe's tool exactly, because it is compared with it below.
        const char* station = entity == CQelString(u"Voxel_Construction_Set") ? "CONSTRUCTIONSET"
                              : entity == CQelString(u"Voxel_3DPrinter")      ? "3DPRINTER"
                              : entity == CQelString(u"Voxel_Table")          ? "TABLE"
                              : entity == CQelString(u"Voxel_Bookrest")       ? "BOOKREST"
                                                                              : nullptr;
        if (station) {
            line(fInfo, "You can craft the following recipes with it: ");
            line(fInfo, kTableOpen);
            for (const auto& [key, other] : m_classes) {
                ItemModul* otherItem = itemModulOfClass(other);
                COstrelRecipe* recipe = otherItem ? otherItem->getRecipe() : nullptr;
                // A recipe that names no tool is listed at all four stations, while one with the
                // tool "TABLE" is listed only at Voxel_Table.
                if (!recipe || !(recipe->getTool().isEmpty() || utf8(recipe->getTool()) == station))
                    continue;
                line(fInfo, "|-");
                line(fInfo, "| " + utf8(getItemIconWikiLink(other)) + " || " + doubled(utf8(otherItem->getItemName())) +
                                " ");
            }
            line(fInfo, "|}");
        }
        if (recipeClass)
            line(fInfo, "This entity can be created with the " + doubled(displayName(recipeClass->getEntityName())) +
                            ".");
        line(fInfo, "[[Category:Entities]]");
    }

    // An empty result tells meshPage to write neither the sentence nor the blank line after it.
    // The light and chest modes need a description of the matching class for their number; with
    // any other class the number is 0.
    static std::string modeSentence(CVoxelMeshDescription* d)
    {
        auto light = [d]() {
            auto* l = dynamic_cast<CVoxelMeshDescription_Light*>(d);
            return number(double(l ? l->getLight_MaxDistance() : 0.0f));
        };
        switch (d->getMode()) {
        case 1:
            return "This entity is a light source. It will emit light up to a radius of " + light() + " meters.";
        case 2:
            return "This entity is a light source. It will emit light up to a radius of " + light() +
                   " meters. And it can be controlled electrical.";
        case 3:
            return "You can place multiple ladders on top of each other to climb even further.";
        case 4:
            return "Use this entities to craft recipes. ";
        case 5:
            return "With a bed you can sleep till a specific day / night time. You can also use it to regenerate your "
                   "health.";
        case 9: {
            auto* chest = dynamic_cast<CVoxelMeshDescription_Chest*>(d);
            return "This entity is an storage. You can put other entities in it. It supports a maximal weight of " +
                   number(double(chest ? chest->getChest_MaxWeight() : 0.0f)) + ".";
        }
        case 10:
            return "This entity is an electronic switch.";
        case 11:
            return "Place this entity and then press the use key to change the text which is displayed. You can use "
                   "simple html commands like <br>, <center></center> to format your text.";
        case 12:
            return "This is a simple LED which reacts to the current.";
        case 15:
            return "This is a technical entity. It is used to save specific parts of a map and to load the data into "
                   "another map.";
        case 17:
            return "This is an explosive. Press the use key to detonate it or use an electric wire.";
        case 22:
            return "This door can be controlled electrical";
        default:
            return std::string();
        }
    }

    void entityPage(GameEntity* cls, ItemModul* item, EntityClass* recipeClass)
    {
        placeableHead(fEntities, "{{Entity", cls, item);
        // recipeClass is used without a test, because exportClass comes here only if it found one.
        line(fInfo, "This entity can be created with the " + doubled(displayName(recipeClass->getEntityName())) + ".");
        line(fInfo, "[[Category:Entities]]");
    }

    // ---- plants

    static std::string phaseName(const PlantOneLifeCycle* phase)
    {
        const char16_t* name = u"None";
        // A missing phase is turned into -1 to end in the default branch. That branch also takes
        // the kinds without a name of their own, and they all read "None".
        switch (phase ? phase->getKind() : -1) {
        case ppGrowthPeriod:
            name = u"Growth period";
            break;
        case ppMaturePlant:
            name = u"Mature plant";
            break;
        case ppMatureWithSeeds:
            name = u"Mature plant with seeds";
            break;
        default:
            break;
        }
        // The name goes through the language system, so the wording on the plant pages follows the
        // language in use during the export.
        return utf8(CLanguageSystem::getInstance()->translate(CQelString(name)));
    }

    // The display name of the block class of the type; "NOTFOUND" without
    // one (reported).
    std::string blockDisplayName(int type) const
    {
        EntityClass* cls = blockClass(type);
        return cls ? displayName(cls->getEntityName()) : std::string("NOTFOUND");
    }

    // The last phase of the plant with that block type; null when none has it.
    static PlantOneLifeCycle* targetPhase(PlantLifeCycle* plant, int type)
    {
        PlantOneLifeCycle* target = nullptr;
        for (int i = 0; i < plant->getPhaseCount(); ++i)
            if (PlantOneLifeCycle* phase = plant->getPhase(i); phase && phase->getBlockType() == type)
                target = phase;
        return target;
    }

    void plantPage(PlantLifeCycle* plant)
    {
        line(fInfo, "$$$$Pagename (plant): " + utf8(plant->getName()));
        // The plant's name doubles as the entity name of its class. If no class or item module is
        // found, the page ends after the name line and the plant gets no row in the overview.
        EntityClass* cls = find(plant->getName());
        ItemModul* item = itemModulOfClass(cls);
        if (!item)
            return;
        line(fPlants, "|-");
        line(fPlants, overviewRow(cls, item, utf8(item->getItemDescription())));
        const std::string name = utf8(item->getItemName());
        line(fInfo, "{{Plant");
        line(fInfo, "|name=" + name);
        line(fInfo, "|internname=" + utf8(cls->getEntityName()));
        line(fInfo, "|iconname=" + utf8(getItemIconFileName(cls)));
        line(fInfo, "}}");
        line(fInfo, "'''" + name + "''' is a plant. ");
        line(fInfo, "==Lifecycles==");
        for (int i = 0; i < plant->getPhaseCount(); ++i)
            if (PlantOneLifeCycle* phase = plant->getPhase(i))
                phaseText(plant, phase);
        line(fInfo, "[[Category:Plants]]");
    }

    // The phase's heading, then its sentences on one line after ": ". A
    // change into a crown phase ends the text right after the colon.
    void phaseText(PlantLifeCycle* plant, PlantOneLifeCycle* phase)
    {
        if (phase->getKind() == ppCrown)
            return;
        // Writes to the page text directly, because line() would end the line after each sentence.
        // The reference stays valid, since m_text is a fixed array.
        std::string& out = m_text[fInfo];
        const std::string block = blockDisplayName(phase->getBlockType());
        out += "'''" + phaseName(phase) + "'''([[" + block + "|" + block + "]])";
        bool opened = false;
        // The colon is written just before the first sentence and only once, so a phase about
        // which there is nothing to say shows its heading alone.
        const auto open = [&] {
            if (!opened)
                out += ": \n";
            opened = true;
        };
        // A phase that matches no phase of the plant is named "NOTFOUND".
        const auto targetName = [&](PlantOneLifeCycle* target) {
            return target ? phaseName(target) : std::string("NOTFOUND");
        };
        if (phase->getGrows()) {
            open();
            if (phase->getGenerator()) {
                out += "In this phase the plant will grow. When finished the plant will fully grow. ";
            } else {
                PlantOneLifeCycle* target = targetPhase(plant, phase->getGrowsIntoType());
                if (target && target->getKind() == ppCrown)
                    return;
                out += "In this phase the plant will grow. When finished the plant will switch to the '" +
                       targetName(target) + "' phase. ";
            }
        }
        // Type 0 stands for no change on collecting. Any other type is looked up among the phases
        // of this plant.
        if (phase->getAfterPickUpType() != 0) {
            open();
            PlantOneLifeCycle* target = targetPhase(plant, phase->getAfterPickUpType());
            if (target && target->getKind() == ppCrown)
                return;
            out += "If you collect the plant in this phase it will not be removed. Instead it will switch to phase '" +
                   targetName(target) + "'. ";
        }
        bool dropsItself = false;
        for (int i = 0; i < phase->getPickUpCount(); ++i) {
            VoxelBlock_PickUp* pickUp = phase->getPickUp(i);
            if (!pickUp)
                continue;
            // A drop of the phase's own block gets no sentence. It only sets dropsItself, which
            // holds back the remark below that the plant block is not handed out.
            if (pickUp->getBlockType() == phase->getBlockType()) {
                dropsItself = true;
                continue;
            }
            open();
            const std::string drop = blockDisplayName(pickUp->getBlockType());
            const std::string link = "[[" + drop + "|" + drop + "]]";
            const int min = pickUp->getMinCount(), max = pickUp->getMaxCount();
            // The counts choose the wording: 1 and 1 give "a", 3 and 3 give "3", and 1 and 3 give
            // "1-3".
            if (min == 1 && max == 1)
                out += "This phase will drop a " + link + " entity. ";
            else if (min == max)
                out += "This phase will drop " + std::to_string(min) + " " + link + " entities. ";
            else
                out += "This phase will drop " + std::to_string(min) + "-" + std::to_string(max) + " " + link +
                       " entities. ";
        }
        if (!dropsItself && phase->getDeleteOnPickUp()) {
            open();
            out += "When you collect this phase you will not get the plant block type ([[" + block + "|" + block +
                   "]]). ";
        }
        out += "\n\n";
    }

    bool writeFiles()
    {
        // Starts from the picture failures, so the export can return false although every text
        // file was written. This works because all pictures are made before this call.
        bool ok = !m_failed;
        for (int f = 0; f < fCount; ++f) {
            const CQelString path = m_folder + u"/" + fromUtf8(kFileNames[f]);
            // A file that cannot be written is logged and the loop goes on, so one failure does
            // not cost the other files.
            if (!writeFileReplacing(path, m_text[f].data(), int64_t(m_text[f].size()))) {
                qelLogLine(u"Wiki export: could not write " + path);
                ok = false;
            }
        }
        return ok;
    }

    Server* m_server;
    CQelString m_folder;
    CQelString m_font;
    std::vector<std::pair<CQelString, EntityClass*>> m_classes;
    // Keeps each icon until the writer is gone, by file name. A null entry marks a class for which
    // no icon could be drawn.
    std::map<CQelString, qel_refptr<CBinBitmap>> m_icons;
    std::string m_text[fCount];
    bool m_failed = false;
};

} // namespace

CQelString fitLabelToWidth(const CQelString& text, CQelCanvas* canvas)
{
    // The width is cut to whole pixels first, so 91.9 counts as 91 and passes, while 92 is
    // shortened. Without a canvas nothing can be measured and the text comes back unchanged.
    if (!canvas || std::trunc(canvas->TextWidth(text)) < kLabelWidth)
        return text;
    // The space left for the text itself. If "..." is 9 pixels wide, 83 remain.
    const float limit = kLabelWidth - std::trunc(canvas->TextWidth(CQelString(u"...")));
    float sum = 0;
    int keep = 0;
    const int length = text.length();
    for (; keep < length; ++keep) {
        // Sums the cut widths character by character and stops at the first one that goes over the
        // limit. With 83 pixels and characters 7 wide, 11 make 77 and the twelfth would make 84,
        // so keep ends at 11. If not even the first fits, the label is just "...".
        sum += std::trunc(canvas->charWidth(text.c_str()[keep]));
        if (sum > limit)
            break;
    }
    return CQelString(std::u16string(text.c_str(), size_t(keep)).c_str()) + u"...";
}

bool Server::exportWiki(const CQelString& folder, const CQelString& labelFont)
{
    std::error_code error;
    // Makes missing parent folders too, and a folder that already exists is no error. It must come
    // before the writer runs, because the pictures are saved into the folder while the pages are
    // being built.
    std::filesystem::create_directories(std::filesystem::path(toUtf8(folder)), error);
    if (error) {
        qelLogLine(u"Wiki export: could not make the folder " + folder);
        return false;
    }
    WikiWriter writer(this, folder, labelFont);
    return writer.run();
}

} // namespace QelGame
