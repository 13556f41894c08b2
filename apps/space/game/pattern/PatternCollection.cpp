/*
 * Files building patterns for lookup, lets sub-patterns choose among them, and builds pattern
 * children from parts of a binary node document. While planning, a sub-pattern turns a position
 * hash into a number, asks the run's collection for a pattern and hangs that pattern's plan under
 * its own node; painting then follows the plan without choosing again. An instanced pattern does
 * its work earlier, when its class is linked: it takes the document from a cache shared by the
 * process, finds the named node and creates modules from it recursively. One counter per instanced
 * pattern limits that recursion and also keeps a second linking from building the children twice.
 */
#include "pattern/PatternCollection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "class/ModulTable.h"
#include "core/Log.h"
#include "io/BinaryDocument.h"
#include "io/FileSystem.h"
#include "io/ValueText.h"
#include "io/XNode.h"
#include "pattern/PatternPaint.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(CPattern_Instanced, SCode(CPattern_Instanced::classNumber), rowCPattern_Instanced);
QEL_REGISTER_MODUL_CLASS(CPattern_SubPattern, SCode(CPattern_SubPattern::classNumber), rowCPattern_SubPattern);
QEL_REGISTER_MODUL_CLASS(CPattern_BuildingPattern, SCode(CPattern_BuildingPattern::classNumber),
                         rowCPattern_BuildingPattern);

namespace {

// Map key of a name or theme. The length is passed explicitly, so the key has exactly length()
// units.
std::u16string keyOf(const CQelString& s)
{
    return std::u16string(s.c_str(), size_t(s.length()));
}

// Erases the first entry that points at the pattern and keeps the order of the rest, which matters
// because picks go by index. One call undoes one filing.
template <class List>
void removeFrom(List& list, CPattern_BuildingPattern* pattern)
{
    const auto at = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == pattern; });
    if (at != list.end())
        list.erase(at);
}

} // namespace

// ------------------------------------------------------------- collection

void CPattern_Collection::addPattern(CPattern_BuildingPattern* pattern)
{
    if (!pattern)
        return;
    // operator[] creates an empty entry for a new name, which the test below then fills.
    qel_refptr<CPatternsNames>& names = m_names[keyOf(pattern->patternName)];
    if (!names) {
        names = new CPatternsNames();
        names->name = pattern->patternName;
    }
    // Duplicates are not checked: a pattern filed twice stands twice in the lists and is picked
    // twice as often.
    names->full.emplace_back(pattern);
    if (pattern->theme.isEmpty()) {
        names->general.emplace_back(pattern);
        return;
    }
    // A themed pattern goes into "full" and its theme's list but not into "general", so a request
    // for another theme cannot reach it.
    qel_refptr<CPatternsThemes>& themes = names->themes[keyOf(pattern->theme)];
    if (!themes) {
        themes = new CPatternsThemes();
        themes->name = pattern->patternName;
        themes->theme = pattern->theme;
    }
    themes->patterns.emplace_back(pattern);
}

void CPattern_Collection::removePattern(CPattern_BuildingPattern* pattern)
{
    if (!pattern)
        return;
    // The lists are found through the pattern's current name and theme, so both must still be what
    // they were when it was filed.
    const auto names = m_names.find(keyOf(pattern->patternName));
    if (names == m_names.end())
        return;
    removeFrom(names->second->full, pattern);
    removeFrom(names->second->general, pattern);
    const auto themes = names->second->themes.find(keyOf(pattern->theme));
    // Emptied lists and their map entries stay behind, which is why pickPattern tests the counts
    // before it takes a remainder.
    if (themes != names->second->themes.end())
        removeFrom(themes->second->patterns, pattern);
}

CPattern_BuildingPattern* CPattern_Collection::pickPattern(const CQelString& name, const CQelString& theme, int r)
{
    const auto found = m_names.find(keyOf(name));
    if (found == m_names.end() || r < 0)
        return nullptr;
    CPatternsNames* names = found->second.get();
    if (theme.isEmpty()) {
        // With three patterns of the name, r = 5 gives index 5 % 3 = 2, the third one filed,
        // whatever its theme.
        const int n = int(names->full.size());
        return n > 0 ? names->full[size_t(r % n)].get() : nullptr;
    }
    const int k = int(names->general.size());
    const auto themes = names->themes.find(keyOf(theme));
    if (themes == names->themes.end())
        return k > 0 ? names->general[size_t(r % k)].get() : nullptr;
    const int t = int(themes->second->patterns.size());
    if (k + t == 0)
        return nullptr;
    // The two lists are treated as one, theme-less patterns first. With k = 2 and t = 1, r = 5
    // gives i = 2, which is past the theme-less ones and so entry 2 - 2 = 0 of the theme; r = 4
    // gives i = 1, the second theme-less pattern.
    const int i = r % (k + t);
    return i < k ? names->general[size_t(i)].get() : themes->second->patterns[size_t(i - k)].get();
}

// ------------------------------------------------------- building pattern

void CPattern_BuildingPattern::describeProperties(CEntityModulDescOperator* op, int flags)
{
    CPattern_Group::describeProperties(op, flags);
    op->setParent(u"CPattern_Group");
    op->addProperty(u"Name", new CUniversalVarAccessTemplate<CQelString>(&patternName), CQelString());
    op->addProperty(u"Theme", new CUniversalVarAccessTemplate<CQelString>(&theme), CQelString());
}

// ------------------------------------------------------------ sub-pattern

void CPattern_SubPattern::describeProperties(CEntityModulDescOperator* op, int flags)
{
    CPattern_Base::describeProperties(op, flags);
    op->setParent(u"CPattern_Base");
    op->addProperty(u"PatternName", new CUniversalVarAccessTemplate<CQelString>(&patternNameToPick), CQelString());
}

qel_refptr<CPattern_CreationNode> CPattern_SubPattern::createCreationNode(CPattern_GenerationInfo* info)
{
    qel_refptr<CPattern_CreationNode> node = createBaseNode();
    // The hash depends on position and salt, so planning the same box with the same salt picks the
    // same pattern again.
    const float value = patternRandomFloat(info->sampleBox.m_min, info->salt);
    const double scaled = double(value) * 65536.0;
    // Scales the hash to 0..65535, for example 0.5 to 32768. The range is tested before the cast
    // because converting an out-of-range value or NaN to int is undefined; such values, and
    // exactly 1.0, become 0. The result is never negative, as pickPattern requires.
    const int r = scaled >= 0.0 && scaled < 65536.0 ? int(scaled) % 65536 : 0;
    node->setRandom(r);
    // Counted up before the picked pattern is planned, so that a sub-pattern nested in it at the
    // same position hashes with another salt. It also advances when nothing is picked.
    ++info->salt;
    CPattern_BuildingPattern* picked =
        info->collection ? info->collection->pickPattern(patternNameToPick, info->theme, r) : nullptr;
    // Without a collection or a matching pattern the node stays childless, and paint then draws
    // nothing.
    if (!picked)
        return node;
    // The borders are added on top of the picked pattern's own range: a minimum of (4, 3, 4) with
    // a first border of (0.25, 0, 0.25) and no second one asks for (4.25, 3, 4.25).
    node->minSize = picked->minSize + picked->border1 + picked->border2;
    node->maxSize = picked->maxSize + picked->border1 + picked->border2;
    node->addChild(planChild(picked, info).get());
    return node;
}

void CPattern_SubPattern::paint(CPattern_GenerationInfo* info, CPattern_CreationNode* node, const CBox& box)
{
    // The child node remembers which pattern was picked, so painting neither hashes nor touches
    // the salt for the choice.
    CPattern_CreationNode* child = node ? node->getChild(0) : nullptr;
    if (child)
        paintChild(child->getPattern(), info, child, box);
}

// ------------------------------------------------------ instanced pattern

namespace {

// Parsed documents by normalised content name, so that instanced patterns using different
// sub-models of one file share a single read. "reads" counts attempts, failed ones included, and
// is not reset when the documents are cleared.
struct SubModelCache {
    std::map<std::u16string, qel_refptr<CXQelDocument>> documents;
    int reads = 0;
};

SubModelCache& subModelCache()
{
    static SubModelCache cache;
    return cache;
}

// Saturating float to int for the column range read from a file.
int32_t toColumn(float v)
{
    // NaN has to go first: clamp would pass it through, and converting it to an integer is
    // undefined.
    if (std::isnan(v))
        return 0;
    // Cuts towards zero, so 2.9 becomes 2 and -1.5 becomes -1. The limits are compared as double
    // because float cannot hold 2147483647 exactly.
    const double d = std::trunc(double(v));
    return int32_t(std::clamp(d, double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max())));
}

} // namespace

void CPattern_Instanced::clearSubModelCache()
{
    subModelCache().documents.clear();
}

int CPattern_Instanced::getSubModelReads()
{
    return subModelCache().reads;
}

void CPattern_Instanced::describeProperties(CEntityModulDescOperator* op, int flags)
{
    CPattern_Group::describeProperties(op, flags);
    op->setParent(u"CPattern_Group");
    op->addProperty(u"XMLFileName", new CUniversalVarAccessTemplate<CQelString>(&xmlFileName), CQelString());
    op->addProperty(u"SubModel", new CUniversalVarAccessTemplate<CQelString>(&subModel), CQelString());
}

// Runs when the class is linked, after the file name and sub-model name have received their
// values.
void CPattern_Instanced::reservedHookB(EntityClass* /*entityClass*/)
{
    loadSubModel(xmlFileName, subModel);
}

void CPattern_Instanced::loadSubModel(const CQelString& path, const CQelString& name)
{
    // Set before the early returns, so it holds even when nothing gets loaded.
    relativeChildren = true;
    // The children are built once, however often the class is linked.
    if (path.isEmpty() || m_built > 0)
        return;
    CQelString normalised;
    if (!normaliseContentName(path, normalised)) {
        qelLogLine(u"CPattern_Instanced: " + path + u" could not be loaded!");
        return;
    }
    SubModelCache& cache = subModelCache();
    // A reference into the map: it is filled in place on success, and must not be used after the
    // erase below.
    qel_refptr<CXQelDocument>& document = cache.documents[keyOf(normalised)];
    if (!document) {
        qel_refptr<CXQelDocument> read(new CXQelDocument());
        ++cache.reads;
        if (loadContentDocument(normalised, *read) != 0) {
            // Takes out the empty entry made by the lookup, so a failed file is not remembered and
            // a later call tries to read it again.
            cache.documents.erase(keyOf(normalised));
            qelLogLine(u"CPattern_Instanced: " + path + u" could not be loaded!");
            return;
        }
        document = read;
    }
    CXNode* root = document->getRoot();
    CXNode* node = root ? root->getNodeByName(name) : nullptr;
    if (!node) {
        qelLogLine(u"CPattern_Instanced: The subnode '" + name + u"' in '" + path + u"' was not found");
        return;
    }
    buildSubModel(this, node);
}

// Calls itself for the alternatives of an "Or" element. m_built is a member, so the limit covers
// the whole tree and not each level.
void CPattern_Instanced::buildSubModel(CPattern_Group* container, CXNode* node)
{
    if (!container || !node)
        return;
    const int count = node->getChildCount();
    for (int i = 0; i < count; ++i) {
        CXNode* e = node->getChild(i);
        if (!e)
            continue;
        const CQelString kind = e->getName();
        const bool known = kind == CQelString(u"Box") || kind == CQelString(u"Ref") ||
                           kind == CQelString(u"Mesh") || kind == CQelString(u"Or");
        // Elements of other kinds are skipped before counting and do not use up the limit.
        if (!known)
            continue;
        if (m_built >= kMaxBuiltModules) {
            if (!m_reportedCap)
                qelLogLine(u"CPattern_Instanced: " + xmlFileName +
                           u" builds more than 65536 patterns; the rest is left out");
            // The callers further up the recursion may reach the limit again with their next
            // element; the flag keeps the log to one line.
            m_reportedCap = true;
            return;
        }
        ++m_built;
        const CVector3 lo = e->getPropVector(u"boundmin", CVector3(0, 0, 0));
        // An element without bounds becomes a unit cube at the origin.
        const CVector3 hi = e->getPropVector(u"boundmax", CVector3(1, 1, 1));
        const CQelString block = e->getPropString(u"blocktype", CQelString(u"StoneWall"));
        const CQelString index = intToString(i);
        CPattern_Base* made = nullptr;
        if (kind == CQelString(u"Box")) {
            auto* box = new CPattern_Box(getEntityClass());
            box->blockType = block;
            box->elementType = 0;
            box->setName(u"Box" + index);
            made = box;
        } else if (kind == CQelString(u"Ref")) {
            auto* ref = new CPattern_SubPattern(getEntityClass());
            ref->patternNameToPick = e->getPropString(u"target", CQelString());
            ref->setName(u"Ref" + index);
            made = ref;
        } else if (kind == CQelString(u"Mesh")) {
            auto* mesh = new CPattern_Mesh(getEntityClass());
            const CVector3 a = e->getPropVector(u"intmin", CVector3(0, 0, 0));
            const CVector3 b = e->getPropVector(u"intmax", CVector3(0, 0, 0));
            mesh->rangeMin = CIVector3(toColumn(a.x), toColumn(a.y), toColumn(a.z));
            mesh->rangeMax = CIVector3(toColumn(b.x), toColumn(b.y), toColumn(b.z));
            // The length the document holds; the read is bounded by it.
            const int length = e->getPropDataSize(u"meshdata");
            if (length > 0) {
                std::vector<uint8_t> bytes(static_cast<size_t>(length), 0);
                void* buffer = bytes.data();
                int room = length;
                // "room" goes in as the buffer's capacity and is read back as the length; the
                // smaller of the two is used, so setData is never given more than the buffer
                // holds.
                if (e->getPropBinary(u"meshdata", &buffer, &room) && room > 0)
                    mesh->setData(bytes.data(), size_t(std::min(room, length)));
            }
            mesh->setName(u"Mesh" + index);
            made = mesh;
        } else {
            auto* layer = new CPattern_LayoutRandomLayer(getEntityClass());
            layer->setName(u"Or" + index);
            made = layer;
        }
        made->position = kind == CQelString(u"Or") ? CVector3() : lo;
        // Bounds of (1, 0, 1) to (5, 3, 5) give a size of (4, 3, 4).
        made->size = hi - lo;
        container->registerModul(made);
        container->addChild(made);
        if (kind != CQelString(u"Or"))
            continue;
        const int alternatives = e->getChildCount();
        for (int j = 0; j < alternatives; ++j) {
            CXNode* f = e->getChild(j);
            if (!f || f->getName() != CQelString(u"OrElement"))
                continue;
            if (m_built >= kMaxBuiltModules)
                break;
            ++m_built;
            // Each "OrElement" becomes a group, so that the random layer chooses between whole
            // sets of elements. The group is registered with the container but is a child of the
            // layer; as a child of the container it would be an ordinary member beside the layer.
            auto* group = new CPattern_Group(getEntityClass());
            group->setName(u"Group" + index);
            group->relativeChildren = true;
            container->registerModul(group);
            made->addChild(group);
            buildSubModel(group, f);
        }
    }
}

} // namespace QelGame
