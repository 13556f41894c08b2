/*
 * Moves the fields of a stored trigger class between keyed nodes and watched members, and copies
 * five of them into a plain struct for run-time use. Reading goes through the readWatched helpers,
 * writing takes the bare values with get(). The keys in xread and xwrite have to stay the same, or
 * a saved value comes back as its default.
 */
#include "gamedir/TriggerClassFile.h"

#include "io/ClassRegistry.h"
#include "io/TypedArchive.h"
#include "sense/TriggerClass.h"
#include "store/WatchedArchive.h"

namespace QelGame {

QEL_REGISTER_CLASS(TriggerClassFile, TriggerClassFile::typeCode());

TriggerClassFile::TriggerClassFile() : m_id(createCode()) {}

void TriggerClassFile::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceADR::xread(node, info);
    // The fallback is made anew on each read, so a file without an ID gets a different one every
    // time it is loaded.
    readWatchedCode(m_id, node, info, u"ID", createCode());
    readWatchedString(m_name, node, info, u"Name");
    readWatchedString(m_parent, node, info, u"Parent");
    // These defaults repeat the member initialisers of the class; change both together, or a new
    // object and a file without the key will differ.
    readWatchedFloat(m_minimumSense, node, info, u"MinimumSense", 0.1f);
    readWatchedFloat(m_decreasePerUnit, node, info, u"DecreasePerUnit", 0.1f);
    readWatchedInt<int32_t>(m_decreaseType, node, info, u"DecreaseType", 0);
    readWatchedFloat(m_travelSpeed, node, info, u"TravelSpeed", 0.0f);
    readWatchedBool(m_visibleTest, node, info, u"VisibleTest", false);
}

void TriggerClassFile::xwrite(CXNode* node, CWriteReadInterface* info)
{
    ReferenceADR::xwrite(node, info);
    xwriteCode(m_id.get(), node, info, CQelString(u"ID"));
    xwriteString(m_name.get(), node, info, CQelString(u"Name"));
    xwriteString(m_parent.get(), node, info, CQelString(u"Parent"));
    xwriteFloat(m_minimumSense.get(), node, info, CQelString(u"MinimumSense"));
    xwriteFloat(m_decreasePerUnit.get(), node, info, CQelString(u"DecreasePerUnit"));
    xwriteInt(m_decreaseType.get(), node, info, CQelString(u"DecreaseType"));
    xwriteFloat(m_travelSpeed.get(), node, info, CQelString(u"TravelSpeed"));
    xwriteBool(m_visibleTest.get(), node, info, CQelString(u"VisibleTest"));
}

QelGraph::TriggerClassValues TriggerClassFile::getValues() const
{
    // The result is a copy, so later edits do not reach it. Parent is not part of it and is
    // fetched with getParent.
    QelGraph::TriggerClassValues values;
    values.minimumSense = m_minimumSense.get();
    values.decreasePerUnit = m_decreasePerUnit.get();
    values.decreaseType = m_decreaseType.get();
    values.travelSpeed = m_travelSpeed.get();
    values.visibleTest = m_visibleTest.get();
    return values;
}

} // namespace QelGame
