/*
 * Loads and saves the user's game data, its usage records and the mod records as named entries of
 * an archive node. Each xread and xwrite here runs the ReferenceQelOB part first, then handles its
 * own fields under the same names in both directions. Help texts have no stored number: a record's
 * position in the list is its number, so list order must survive a save and a load.
 */
#include "GameData.h"

#include "io/ClassRegistry.h"
#include "io/ObjectArchive.h"
#include "io/TypedArchive.h"
#include "undo/ReferenceAdapter.h"

// Each code must equal what the class's GetTypeCode returns. CUsageData has no class id of its own
// and is not registered; only its two subclasses are.
QEL_REGISTER_CLASS(CHelpTextData, SCode(CHelpTextData::kClassId));
QEL_REGISTER_CLASS(CAchievementData, SCode(CAchievementData::kClassId));
QEL_REGISTER_CLASS(CGameData, SCode(CGameData::kClassId));
QEL_REGISTER_CLASS(CServerData, SCode(CServerData::kClassId));
QEL_REGISTER_CLASS(CGameMod, SCode(CGameMod::kClassId));

namespace {

const CQelString kUsage(u"Usage");

} // namespace

// Both subclasses inherit this pair unchanged, so a new field here enters help text and
// achievement records alike.
void CUsageData::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xread(node, info);
    xreadInt(m_usage, node, info, kUsage, 0);
}

void CUsageData::xwrite(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xwrite(node, info);
    xwriteInt(m_usage, node, info, kUsage);
}

CQelString CHelpTextData::getClassName() { return CQelString(u"CHelpTextData"); }

CQelString CAchievementData::getClassName() { return CQelString(u"CAchievementData"); }

CQelString CGameData::getClassName() { return CQelString(u"CGameData"); }

void CGameData::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xread(node, info);
    xreadString(m_playerName, node, info, CQelString(u"PlayerName"), CQelString());
    xreadReferenceList(new CListReferenceAdapter<CHelpTextData>(&m_helpTexts), node, info, CQelString(u"HelpTexts"));
    xreadReferenceList(new CListReferenceAdapter<CAchievementData>(&m_achievements), node, info,
                       CQelString(u"Achievement"));
}

// m_unstored is not written, so a count set for an out-of-range number never reaches the archive.
void CGameData::xwrite(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xwrite(node, info);
    xwriteString(m_playerName, node, info, CQelString(u"PlayerName"));
    xwriteReferenceList(new CListReferenceAdapter<CHelpTextData>(&m_helpTexts), node, info,
                        CQelString(u"HelpTexts"));
    // The name is singular though it holds the whole list; xread asks for the same string, so both
    // must change together.
    xwriteReferenceList(new CListReferenceAdapter<CAchievementData>(&m_achievements), node, info,
                        CQelString(u"Achievement"));
}

CHelpTextData* CGameData::getHelpText(int n)
{
    // Checked before the loop below, which would otherwise append records up to whatever number
    // was asked. 4095 is the last stored number.
    if (n < 0 || n >= kHelpTextCap) {
        if (!m_unstored)
            m_unstored = new CHelpTextData();
        // Reset on each request, so a count left by an earlier caller is not seen by the next.
        m_unstored->setUsage(0);
        return m_unstored.get();
    }
    // With 2 records and n = 4, this appends numbers 2, 3 and 4.
    while (m_helpTexts.getCount() <= n)
        m_helpTexts.pushBack(new CHelpTextData());
    // A damaged file can leave an entry empty (a reference that named
    // nothing, an object of another class): a fresh record takes its place,
    // so the numbers of the others stay.
    if (!m_helpTexts.get(n))
        m_helpTexts.set(n, new CHelpTextData());
    return m_helpTexts.get(n);
}

// The new record's number is the count before the call.
void CGameData::addHelpText(CHelpTextData* record) { m_helpTexts.pushBack(record); }

CQelString CServerData::getClassName() { return CQelString(u"CServerData"); }

CQelString CGameMod::getClassName() { return CQelString(u"CGameMod"); }

// A new field needs a line both here and in xwrite, under one name.
void CGameMod::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xread(node, info);
    xreadString(m_modName, node, info, CQelString(u"ModName"), CQelString());
    xreadString(m_modDir, node, info, CQelString(u"ModDir"), CQelString());
    xreadString(m_descriptionFile, node, info, CQelString(u"DescriptionFile"), CQelString());
    xreadInt(m_version, node, info, CQelString(u"Version"), 0);
    xreadBool(m_ignore, node, info, CQelString(u"Ignore"), false);
}

void CGameMod::xwrite(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xwrite(node, info);
    xwriteString(m_modName, node, info, CQelString(u"ModName"));
    xwriteString(m_modDir, node, info, CQelString(u"ModDir"));
    xwriteString(m_descriptionFile, node, info, CQelString(u"DescriptionFile"));
    xwriteInt(m_version, node, info, CQelString(u"Version"));
    xwriteBool(m_ignore, node, info, CQelString(u"Ignore"));
}
