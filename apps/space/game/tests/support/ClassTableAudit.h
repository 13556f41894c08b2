// The audit of the class table tests/data/registration/classes.tsv against
// the running class registry: for every built row of the given libraries,
// one creator under exactly its code and its name, making distinct instances
// that report the code byte for byte and the table's instance name, keep a
// parent only when marked "parent" and hold a data container of their class
// description only when marked "described". The game's tests audit the rows
// of the libraries they link, the program's tests those of the application.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "io/ClassRegistry.h"
#include "support/RegistrationTable.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"
#include "viewer/Viewer.h"

namespace gametest {

// The code of a row: a class number in decimal, or all 16 bytes in the
// GUID form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}". False for any other
// text.
inline bool parseTableClassCode(const std::string& text, SCode* code)
{
    auto hexField = [&](size_t at, size_t digits, uint32_t* out) {
        if (at + digits > text.size())
            return false;
        uint32_t value = 0;
        for (size_t i = at; i < at + digits; ++i) {
            const char c = text[i];
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0)
                return false;
            value = value * 16 + static_cast<uint32_t>(d);
        }
        *out = value;
        return true;
    };
    if (!text.empty() && text[0] == '{') {
        if (text.size() != 38 || text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-' ||
            text[37] != '}')
            return false;
        uint32_t w0 = 0, w1 = 0, w2 = 0, b = 0;
        if (!hexField(1, 8, &w0) || !hexField(10, 4, &w1) || !hexField(15, 4, &w2))
            return false;
        uint8_t bytes[8];
        const size_t at[8] = {20, 22, 25, 27, 29, 31, 33, 35};
        for (int i = 0; i < 8; ++i) {
            if (!hexField(at[i], 2, &b))
                return false;
            bytes[i] = static_cast<uint8_t>(b);
        }
        *code = SCode(static_cast<int32_t>(w0), static_cast<uint16_t>(w1), static_cast<uint16_t>(w2), bytes);
        return true;
    }
    if (text.empty() || text.size() > 10)
        return false;
    int64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    if (number > INT32_MAX)
        return false;
    *code = SCode(static_cast<int>(number));
    return true;
}

// An object the registry made, released as its kind wants it: counted ones
// through their count, the others deleted.
class MadeObject {
public:
    explicit MadeObject(CQelOB* object) : m_counted(dynamic_cast<ReferenceQelOB*>(object))
    {
        if (!m_counted)
            m_plain.reset(object);
    }
    CQelOB* get() const { return m_counted ? static_cast<CQelOB*>(m_counted.get()) : m_plain.get(); }
    CQelOB* operator->() const { return get(); }

private:
    qel_refptr<ReferenceQelOB> m_counted;
    std::unique_ptr<CQelOB> m_plain;
};

// The rows the audit did not look up because their subsystem is not built.
struct ClassAuditReport {
    int checked = 0;
    std::vector<std::string> pending;
};

// The checks of one built row.
inline void auditClassRow(const RegistrationRow& row, const SCode& code)
{
    CRTTIManager* registry = CRTTIManager::getInstance();
    const std::string& name = row["name"];
    const std::string& marks = row["marks"];
    const bool described = marks.find("described") != std::string::npos;
    const bool keepsParent = marks.find("parent") != std::string::npos;
    const std::string instanceName = row["instance"] == "-" ? std::string() : row["instance"];

    int sameCode = 0, sameName = 0;
    for (int i = 0; i < registry->getCreatorCount(); ++i) {
        CClassRTTI* other = registry->getCreator(i);
        sameCode += other->getObjectCode() == code;
        sameName += toUtf8(other->getClassName()) == name;
    }
    EXPECT_EQ(sameCode, 1) << "creators under the code";
    EXPECT_EQ(sameName, 1) << "creators under the name";

    CClassRTTI* creator = registry->findCreator(code);
    ASSERT_NE(creator, nullptr) << "no creator";
    EXPECT_EQ(toUtf8(creator->getClassName()), name);
    EXPECT_EQ(toUtf8(registry->getClassNameForCode(code)), name);

    // The parent is a viewer, which parent-keeping classes store; the others
    // leave it alone.
    qel_refptr<BaseViewerContainer> parent(new BaseViewerContainer());
    MadeObject made(registry->createObject(code, parent.get()));
    ASSERT_NE(made.get(), nullptr) << "the creator made nothing";
    uint8_t expected[16], reported[16];
    code.toBytes(expected);
    made->GetTypeCode().toBytes(reported);
    EXPECT_EQ(std::string(reported, reported + 16), std::string(expected, expected + 16))
        << "type code " << toUtf8(codeToString(made->GetTypeCode())) << ", class id "
        << toUtf8(codeToString(code));
    EXPECT_EQ(toUtf8(made->getClassName()), instanceName) << "name the instance reports";
    // A family's classes are named per element type; their instances report
    // the family's base.
    if (row["family"] != "-") {
        EXPECT_EQ(name, row["family"] + "_" + row["type"]);
        EXPECT_NE(instanceName, name);
    }
    if (keepsParent)
        EXPECT_EQ(made->getParent(), parent.get()) << "the parent was not kept";
    else
        EXPECT_NE(made->getParent(), parent.get()) << "a class without the mark kept the parent";

    auto* viewer = dynamic_cast<BaseViewer*>(made.get());
    if (described) {
        ASSERT_NE(viewer, nullptr) << "a described class is a viewer";
        ASSERT_NE(viewer->getClassDescription(), nullptr);
        ASSERT_NE(viewer->getDataContainer(), nullptr) << "no data container";
        EXPECT_EQ(viewer->getDataContainer()->getClassDescription(), viewer->getClassDescription());
    } else if (viewer) {
        EXPECT_EQ(viewer->getDataContainer(), nullptr) << "a class without the mark holds a data container";
    }

    // Without a parent nothing is kept; every request makes a new object.
    MadeObject orphan(registry->createObject(code, nullptr));
    ASSERT_NE(orphan.get(), nullptr);
    EXPECT_NE(orphan.get(), made.get());
    EXPECT_EQ(orphan->getParent(), nullptr);
}

// Audits the built rows of the libraries given and names the pending ones.
// Every built row must belong to one of the known libraries, so that no row
// goes unaudited by a misspelt library.
inline ClassAuditReport auditClassTable(const RegistrationTable& table, const std::set<std::string>& libraries,
                                        const std::set<std::string>& knownLibraries)
{
    ClassAuditReport report;
    for (const RegistrationRow& row : table.rows) {
        SCOPED_TRACE("classes.tsv:" + std::to_string(row.line) + " " + row["name"]);
        EXPECT_TRUE(knownLibraries.count(row["library"])) << "unknown library " << row["library"];
        SCode code;
        EXPECT_TRUE(parseTableClassCode(row["code"], &code)) << "bad code " << row["code"];
        if (row.isPending()) {
            report.pending.push_back(row["name"]);
            continue;
        }
        EXPECT_EQ(row["status"], "built");
        if (!libraries.count(row["library"]))
            continue;
        ++report.checked;
        auditClassRow(row, code);
    }
    return report;
}

// The libraries whose creators the table names.
inline const std::set<std::string>& classTableLibraries()
{
    static const std::set<std::string> all = {"orb_base",         "orb_graphics", "orb_app",        "orb_scenemanager",
                                              "orb_entity",       "orb_game",     "orb_application"};
    return all;
}

} // namespace gametest
