// What the game remembers of its user between runs ("game.cfg": the player
// name, which help texts were seen, achievements), the server data class
// and the record of one installed mod. All are archivable, registered
// classes whose type code's first word is the class id.
#pragma once

#include <cstdint>

#include "client/HelpTextUsage.h"
#include "containers/GrowList.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

// A record that only counts how often something was used.
class CUsageData : public ReferenceQelOB {
public:
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    int32_t getUsage() const { return m_usage; }
    void setUsage(int32_t usage) { m_usage = usage; }

private:
    int32_t m_usage = 0; // "Usage"
};

// How often a help text was shown; 1000 once the player dismissed it.
class CHelpTextData : public CUsageData {
public:
    static constexpr int kClassId = 107;
    SCode GetTypeCode() override { return SCode(kClassId); }
    CQelString getClassName() override;
};

class CAchievementData : public CUsageData {
public:
    static constexpr int kClassId = 109;
    SCode GetTypeCode() override { return SCode(kClassId); }
    CQelString getClassName() override;
};

class CGameData : public ReferenceQelOB {
public:
    static constexpr int kClassId = 102;
    // Help-text numbers at or above this are never stored.
    static constexpr int kHelpTextCap = 4096;

    SCode GetTypeCode() override { return SCode(kClassId); }
    CQelString getClassName() override;
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    // Record n, appending records of usage 0 until it exists. A number below
    // 0 or at or above the cap gives a record of usage 0 that is not stored
    // (the same scratch record each time). An entry that a damaged file
    // left empty becomes a record of usage 0. Never null; the list owns
    // what it returns.
    CHelpTextData* getHelpText(int n);
    // Appends the record (the list takes a reference).
    void addHelpText(CHelpTextData* record);
    void clearHelpTexts() { m_helpTexts.clear(); }
    void clearAchievements() { m_achievements.clear(); }
    int getHelpTextCount() const { return m_helpTexts.getCount(); }
    CReferenceList<CAchievementData>& getAchievements() { return m_achievements; }

    CQelString getPlayerName() const { return m_playerName; }
    void setPlayerName(const CQelString& name) { m_playerName = name; }

private:
    CQelString m_playerName;
    CReferenceList<CHelpTextData> m_helpTexts;
    CReferenceList<CAchievementData> m_achievements;
    qel_refptr<CHelpTextData> m_unstored;
};

// The help-text counts the game client asks, kept in the user's game data
// (indexes outside the stored range read the scratch record).
class CGameDataHelpUsage : public QelGame::HelpTextUsage {
public:
    explicit CGameDataHelpUsage(CGameData* data) : m_data(data) {}
    int32_t getUsageCount(int32_t index) override { return m_data ? m_data->getHelpText(index)->getUsage() : 0; }
    void setUsageCount(int32_t index, int32_t count) override
    {
        if (m_data)
            m_data->getHelpText(index)->setUsage(count);
    }

private:
    qel_refptr<CGameData> m_data;
};

// Registered so that archives that hold it can be read; nothing here makes one.
class CServerData : public ReferenceQelOB {
public:
    static constexpr int kClassId = 101;
    SCode GetTypeCode() override { return SCode(kClassId); }
    CQelString getClassName() override;
};

// One installed mod as the mod list shows it.
class CGameMod : public ReferenceQelOB {
public:
    static constexpr int kClassId = 117;
    SCode GetTypeCode() override { return SCode(kClassId); }
    CQelString getClassName() override;
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    CQelString getModName() const { return m_modName; }
    void setModName(const CQelString& name) { m_modName = name; }
    CQelString getModDir() const { return m_modDir; }
    void setModDir(const CQelString& folder) { m_modDir = folder; }
    // "mods/<folder>/modinfo.xml"
    CQelString getDescriptionFile() const { return m_descriptionFile; }
    void setDescriptionFile(const CQelString& path) { m_descriptionFile = path; }
    int32_t getVersion() const { return m_version; }
    void setVersion(int32_t version) { m_version = version; }
    // An ignored mod runs but is kept out of new worlds.
    bool getIgnore() const { return m_ignore; }
    void setIgnore(bool ignore) { m_ignore = ignore; }

private:
    CQelString m_modName;
    CQelString m_modDir;
    CQelString m_descriptionFile;
    int32_t m_version = 0;
    bool m_ignore = false;
};
