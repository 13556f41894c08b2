// The manager's map-group properties, the distance to the lights and the
// model resources of the world interface: precaching, a model file's groups
// and animations, a model's polygons and the trace controllers of entity
// class descriptions.
#include <algorithm>
#include <cmath>
#include <limits>

#include "animation/AnimationManager.h"
#include "animation/TraceController.h"
#include "core/Log.h"
#include "io/ValueText.h"
#include "manager/LocalEntityManager.h"
#include "manager/MeshManager.h"
#include "mirror/LocalLight.h"
#include "scenegraph/Group.h"
#include "scenegraph/Joint.h"
#include "scenegraph/Light.h"
#include "scenegraph/Polygon.h"
#include "scenegraph/Text.h"
#include "scenegraph/Vertices.h"
#include "server/NetModelRecords.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"

namespace QelGame {

namespace {

// The entity information text of a map group: the one its record named,
// else a text child of that name.
CText* propertySet(CGroup* group)
{
    // A null group ends here, so callers can pass on the result of a failed cast without testing
    // it first.
    if (!group)
        return nullptr;
    if (CText* text = group->getEntityInformation())
        return text;
    // Only direct children are searched, and the first text child with the name wins.
    for (int i = 0; i < group->getChildCount(); ++i)
        if (auto* text = dynamic_cast<CText*>(group->getChild(i)); text && text->getName() == CQelString(u"EINFO"))
            return text;
    return nullptr;
}

// Looks at direct children only. loadModelGroup uses it twice: to recognise a file made of groups,
// and to pick out the groups that have no further group below them.
bool hasChildGroups(CGroup* group)
{
    for (int i = 0; i < group->getChildCount(); ++i)
        if (dynamic_cast<CGroup*>(group->getChild(i)))
            return true;
    return false;
}

} // namespace

// The typed getters below all go through here. An object that is null or no group, a group without
// an information text and an empty name each give false and leave text untouched, so the getters
// return their default.
bool LocalEntityManager::findNetGroupProperty(CQelOB* object, const CQelString& name, CQelString& text)
{
    CText* properties = propertySet(dynamic_cast<CGroup*>(object));
    if (!properties || name.isEmpty())
        return false;
    return properties->getProperty(name.c_str(), text);
}

// The default stands in only for a property that is not found. One that is found but does not
// parse gives 0: with a default of 5, the text "abc" yields 0, not 5.
int LocalEntityManager::getNetGroupPropertyInt(CQelOB* group, const CQelString& name, int defaultValue)
{
    CQelString text;
    if (!findNetGroupProperty(group, name, text))
        return defaultValue;
    int32_t value = 0;
    return qel_text::parseLeadingInt(toUtf8(text), value) ? value : 0;
}

float LocalEntityManager::getNetGroupPropertyFloat(CQelOB* group, const CQelString& name, float defaultValue)
{
    CQelString text;
    if (!findNetGroupProperty(group, name, text))
        return defaultValue;
    // Parsed as a double so that the range can be tested before narrowing, because converting a
    // double beyond the float range is undefined. The text "1e39" lies past the float limit of
    // about 3.4e38 and becomes positive infinity.
    double value = 0;
    if (!qel_text::parseLeadingDouble(toUtf8(text), value))
        return 0.0f;
    // Beyond the float range the text means an infinity.
    if (std::fabs(value) > double(std::numeric_limits<float>::max()))
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return float(value);
}

// Follows the integer getter's rule for missing and unparsable text. The value stays a double
// throughout, so a long time is not rounded to float precision.
double LocalEntityManager::getNetGroupPropertyTime(CQelOB* group, const CQelString& name, double defaultValue)
{
    CQelString text;
    if (!findNetGroupProperty(group, name, text))
        return defaultValue;
    double value = 0;
    return qel_text::parseLeadingDouble(toUtf8(text), value) ? value : 0.0;
}

// Measures to the edge of each light's range, not to its centre, and never returns less than 0.
// With a range of 5, a light 12 units away counts as 7 and one 3 units away counts as 0. Without
// any usable light the result is 1e10.
float LocalEntityManager::getDistanceToLight(const CVector3& position)
{
    float nearest = 1e10f;
    for (int i = 0; i < m_lights.getCount(); ++i) {
        auto* light = dynamic_cast<LocalLight*>(m_lights.get(i));
        // The range comes from the scene light, so an entry that is no LocalLight or has no scene
        // light yet cannot be measured and is passed over.
        CLight* scene = light ? light->getSceneLight() : nullptr;
        if (!scene)
            continue;
        const float d = (position - light->getWorldPosition()).length() - scene->getRange();
        if (std::isnan(d))
            continue;
        nearest = std::min(nearest, std::max(d, 0.0f));
    }
    return nearest;
}

void LocalEntityManager::precacheSkelet(const CQelString& file)
{
    if (!file.isEmpty() && m_meshManager)
        m_meshManager->precacheSkelet(file);
}

// An empty name is dropped here because the mesh manager would otherwise cache a model under the
// empty file name.
void LocalEntityManager::precacheModelData(const CQelString& file)
{
    if (!file.isEmpty() && m_meshManager)
        m_meshManager->precacheModel(file);
}

// Sorts a model file by its direct children and lists what can be chosen from it: the animations
// of a skeleton or the names of its innermost groups. The early returns set the kind and clear the
// entries but leave loadTime as the caller had it.
void LocalEntityManager::loadModelGroup(const CQelString& model, NetModelGroupInfo& info)
{
    info.entries.clear();
    if (model.isEmpty()) {
        info.kind = NetModelGroupInfo::kNoName;
        return;
    }
    info.kind = NetModelGroupInfo::kPlain;
    if (!m_meshManager)
        return;
    const double start = sysGetTime();
    // Reads the file anew on each call instead of using the model cache, so loadTime covers a real
    // load. The group is never null, only empty when the file fails, and an empty one stays
    // kPlain. The counted pointer drops it at the end of the call.
    qel_refptr<CGroup> group(m_meshManager->loadGroupFile(model));
    info.loadTime = sysGetTime() - start;
    bool skeleton = false, skin = false;
    for (int i = 0; i < group->getChildCount(); ++i) {
        C3DObject* child = group->getChild(i);
        if (dynamic_cast<CJoint*>(child))
            skeleton = true;
        else if (auto* sub = dynamic_cast<CGroup*>(child); sub && sub->findAnimationController())
            skin = true;
    }
    // A joint decides before groups do: a file with a joint and ordinary groups is a skeleton, and
    // its groups are not listed. It counts as skinned only if one of those groups has an animation
    // controller.
    if (skeleton) {
        info.kind = skin ? NetModelGroupInfo::kSkinnedSkeleton : NetModelGroupInfo::kSkeleton;
        for (int i = 0; i < group->getAnimationEntryCount(); ++i)
            if (CAnimationManager* animation = group->getAnimationEntry(i))
                info.entries.push_back({animation->getName(), animation->getLength(), animation->repeats()});
    } else if (hasChildGroups(group.get())) {
        info.kind = NetModelGroupInfo::kGroups;
        // Only direct child groups without groups of their own are listed. If A holds another
        // group and B holds only polygons, the single entry is B, with no length and no repeat.
        for (int i = 0; i < group->getChildCount(); ++i)
            if (auto* sub = dynamic_cast<CGroup*>(group->getChild(i)); sub && !hasChildGroups(sub))
                info.entries.push_back({sub->getName(), 0.0, false});
    }
}

// Null means there is no mesh manager. An empty name or a missing sub-model gives a mesh without
// polygons instead, so callers have to tell the two apart.
NetMesh* LocalEntityManager::createMeshFromFile(const CQelString& model)
{
    if (!m_meshManager)
        return nullptr;
    auto* mesh = new NetMesh();
    CGroup* group = model.isEmpty() ? nullptr : m_meshManager->getModelGroup(model);
    if (!group)
        return mesh;
    for (int i = 0; i < group->getChildCount(); ++i) {
        auto* polygon = dynamic_cast<CPolygon*>(group->getChild(i));
        if (!polygon)
            continue;
        qel_refptr<NetPolygon> copy(new NetPolygon());
        // Corners without a vertex are left out, so the copy can have fewer corners than its
        // source, and corner indexes of the two need not match. The cached polygon itself is only
        // read.
        for (int c = 0; c < polygon->getCornerCount(); ++c) {
            if (!polygon->hasCornerVertex(c))
                continue;
            const CVector3 p = polygon->getCornerPosition(c);
            const CVector3 n = polygon->getCornerNormal(c);
            const CVector3& uv = polygon->cornerUV(c);
            copy->m_p.emplace_back(p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, uv.z, 1);
        }
        mesh->addPolygon(copy.get());
    }
    return mesh;
}

CTraceController* LocalEntityManager::createTraceController(CTraceControllerDesc* description)
{
    if (!description)
        return nullptr;
    auto* controller = new CTraceController();
    controller->buildFromDescription(description, m_meshManager.get());
    controller->registerIn(nullptr);
    return controller;
}

} // namespace QelGame
