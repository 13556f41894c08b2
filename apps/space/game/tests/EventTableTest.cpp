// The audit of the event classes against the authored table
// tests/data/registration/events.tsv: every built row is known to the event
// registry by name and by id, to the class registry by its type code, and
// has an event creator; all of them make the same event, whose parameters
// carry the table's keys, value type codes and defaults.
#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "core/RefPtr.h"
#include "entity/EntityPointerArchive.h"
#include "event/Event.h"
#include "event/EventCreatorCatalogue.h"
#include "io/BinaryDocument.h"
#include "io/ClassRegistry.h"
#include "logic/CaseEvents.h"
#include "math/Vector.h"
#include "modul/EntityModul.h"
#include "modul/Value.h"
#include "rules/CommandModulEvents.h"
#include "rules/FirstPersonGameRulesEvents.h"
#include "store/Accessors.h"
#include "support/ArchiveBytes.h"
#include "support/FixedValue.h"
#include "support/RegisteredEvent.h"
#include "support/RegistrationTable.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// All values are kept as the table's text. In def, "null" stands for an empty entity or reference
// and "empty" for an empty string. The code starts at -1, which no type in the table uses.
struct TableParam {
    std::string key;
    std::string type;
    int code = -1;
    std::string def;
};

// The line number serves the failure messages. Pending rows are announced in the table but not
// built, so the tests that create events skip them.
struct TableEvent {
    int line = 0;
    std::string name;
    int id = 0;
    bool pending = false;
    std::vector<TableParam> params;
};

// A ';'-separated list of a field; an empty field lists nothing.
std::vector<std::string> splitList(const std::string& field)
{
    return field.empty() ? std::vector<std::string>() : gametest::splitRegistrationLine(field, ';');
}

// A number of the table; a text that is not one fails the test.
template <class T>
T number(const std::string& text)
{
    // The whole text must be used up: "12x" stops before the x and fails. std::from_chars also
    // takes no leading blanks and ignores the locale. A failure is reported without stopping, and
    // the function still returns a value, so the caller carries on.
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << "not a number: '" << text << "'";
    return value;
}

// "(x, y, z)".
CVector3 vectorOf(const std::string& text)
{
    // For "(1, 2, 3)" the brackets are cut off and the rest is split at the commas into "1", " 2"
    // and " 3". A text too short to have content becomes empty and then fails in number as well.
    std::string inner = text;
    EXPECT_TRUE(inner.size() > 2 && inner.front() == '(' && inner.back() == ')') << "not a vector: " << text;
    inner = inner.size() > 2 ? inner.substr(1, inner.size() - 2) : std::string();
    float v[3] = {};
    std::string::size_type start = 0;
    for (int i = 0; i < 3; ++i) {
        const std::string::size_type comma = inner.find(',', start);
        std::string part = inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Removes the blank after a comma, which std::from_chars would not skip.
        part.erase(0, part.find_first_not_of(' '));
        v[i] = number<float>(part);
        // A missing comma is right for the third part and wrong before it. "(1, 2)" fails at i = 1
        // because the comma is missing too early, "(1, 2, 3, 4)" fails at i = 2 because one is
        // still there.
        EXPECT_EQ(comma == std::string::npos, i == 2) << "not a vector: " << text;
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return CVector3(v[0], v[1], v[2]);
}

// The rows of the table, each checked for its own consistency: as many
// types, codes and defaults as keys, each type code the one of its member
// type.
const std::vector<TableEvent>& tableEvents()
{
    // The table is read once, on the first call in the process. Failures found while reading it
    // are therefore reported in whichever test calls first, and later tests share the finished
    // list.
    static const std::vector<TableEvent> events = [] {
        // The codes are not unique: the event container reference has code 0 like int. Later steps
        // therefore choose by the type's name and use the code just for comparison.
        static const std::map<std::string, int> kCodes = {
            {"int", 0},      {"float", 1},    {"double", 2},  {"bool", 3},
            {"CQelString", 4}, {"CVector3", 6}, {"Entity*", 15}, {"qel_refptr<CRemoteEventContainer>", 0},
        };
        std::vector<TableEvent> out;
        const gametest::RegistrationTable table = gametest::loadRegistrationTable("events");
        for (const gametest::RegistrationRow& row : table.rows) {
            TableEvent e;
            e.line = row.line;
            e.name = row["name"];
            e.id = number<int>(row["id"]);
            e.pending = row.isPending();
            EXPECT_TRUE(e.pending || row["status"] == "built") << "line " << row.line;
            const std::vector<std::string> keys = splitList(row["keys"]);
            const std::vector<std::string> types = splitList(row["types"]);
            const std::vector<std::string> codes = splitList(row["codes"]);
            const std::vector<std::string> defs = splitList(row["defaults"]);
            EXPECT_TRUE(types.size() == keys.size() && codes.size() == keys.size() && defs.size() == keys.size())
                << "line " << row.line << ": the parameter lists differ in length";
            // Stops at the shortest list. Unequal lengths have been reported above, and the rest
            // of the row can still be read without going past the end of any list.
            for (size_t i = 0; i < keys.size() && i < types.size() && i < codes.size() && i < defs.size(); ++i) {
                TableParam p{keys[i], types[i], number<int>(codes[i]), defs[i]};
                auto it = kCodes.find(p.type);
                EXPECT_TRUE(it != kCodes.end() && it->second == p.code)
                    << "line " << row.line << ": " << p.type << " with code " << p.code;
                e.params.push_back(p);
            }
            out.push_back(std::move(e));
        }
        return out;
    }();
    return events;
}

// The entries the event's archive writes: exactly one per parameter, under
// its key, with the expected value (the table's text form); the default
// unless `changed` names the parameter given another value.
void expectArchived(Event* event, const TableEvent& row, int changed = -1, const std::string& changedValue = {})
{
    // The event is written into a fresh document and checked there, so the test sees what would be
    // stored and needs no access to the members of the event classes.
    qel_refptr<CXQelDocument> doc(new CXQelDocument());
    auto* node = static_cast<CXQelNode*>(doc->getRoot());
    event->xwrite(node, nullptr);
    // Counts properties and child nodes together, so an entry under a key the table doesn't list
    // is noticed even though the loop below looks up the listed keys alone.
    EXPECT_EQ(node->getPropertyCount() + node->getChildCount(), static_cast<int>(row.params.size()))
        << "entries written";
    for (size_t i = 0; i < row.params.size(); ++i) {
        const TableParam& p = row.params[i];
        const std::string& value = static_cast<int>(i) == changed ? changedValue : p.def;
        SCOPED_TRACE("\"" + p.key + "\" = " + value);
        const CQelString key = fromUtf8(p.key);
        if (p.type == "Entity*" || p.type.rfind("qel_refptr<", 0) == 0) {
            // Entities and references are stored as child nodes, not as properties. The tests
            // never bind a live object to them, so a null object code is expected in every case.
            CXNode* sub = node->getNodeByName(key);
            ASSERT_NE(sub, nullptr);
            EXPECT_EQ(value, "null");
            EXPECT_TRUE(storedObjectCode(sub).isNull());
            continue;
        }
        // The assertion leaves this function only; the calling test goes on. In the reads below
        // the fallback is a value unlike the expected one, so a failed read can't pass for the
        // right answer. NAN suits this well because it equals nothing, not even itself.
        ASSERT_TRUE(node->propExists(key));
        if (p.type == "int")
            EXPECT_EQ(node->getPropInt(key, INT_MIN), number<int>(value));
        else if (p.type == "float")
            EXPECT_EQ(node->getPropFloat(key, NAN), number<float>(value));
        else if (p.type == "double")
            EXPECT_EQ(node->getPropDouble(key, NAN), number<double>(value));
        else if (p.type == "bool") {
            EXPECT_TRUE(value == "true" || value == "false");
            // The fallback is the opposite of the expected value, since a bool has no third value
            // that could mark a missing entry.
            EXPECT_EQ(node->getPropBool(key, value != "true"), value == "true");
        } else if (p.type == "CQelString")
            EXPECT_EQ(toUtf8(node->getPropString(key, CQelString(u"\x1F"))), value == "empty" ? std::string() : value);
        else if (p.type == "CVector3")
            EXPECT_EQ(node->getPropVector(key, CVector3(NAN, NAN, NAN)), vectorOf(value));
        else
            ADD_FAILURE() << "no member type " << p.type;
    }
}

// A value source of the parameter's member type giving a value other than
// its default, held with the access that binds it; none for entities and
// references, whose non-null values need live objects.
struct BoundValue {
    // The access refers to the source by plain pointer, so both are kept together and must live
    // until the event has been made. Members are destroyed in reverse order, the access before its
    // source. The shared_ptr<void> still deletes the source with its real type.
    std::shared_ptr<void> source;
    qel_refptr<CUniversalIVarSourceAccess> access;
    std::string value;
};

template <class T>
BoundValue boundValue(const T& v, const std::string& text)
{
    // The text must describe the same value as v, because expectArchived parses it again and
    // compares the result with what the event wrote.
    auto source = std::make_shared<gametest::FixedValue<T>>(v);
    return {source, qel_refptr<CUniversalIVarSourceAccess>(new CUniversalIVarSourceAccessTemplate<T>(source.get())),
            text};
}

bool otherValue(const TableParam& p, BoundValue& out)
{
    // The new value is derived from the default so that the two differ: a float default of 10
    // becomes 12.5 with the text "12.500000". std::to_string writes six decimals, so the
    // comparison works for values that survive this rounding. For entities and references the
    // function returns false and leaves out unchanged.
    if (p.type == "int")
        out = boundValue<int>(number<int>(p.def) + 7, std::to_string(number<int>(p.def) + 7));
    else if (p.type == "float")
        out = boundValue<float>(number<float>(p.def) + 2.5f, std::to_string(number<float>(p.def) + 2.5f));
    else if (p.type == "double")
        out = boundValue<double>(number<double>(p.def) + 0.25, std::to_string(number<double>(p.def) + 0.25));
    else if (p.type == "bool")
        out = boundValue<bool>(p.def != "true", p.def == "true" ? "false" : "true");
    else if (p.type == "CQelString")
        out = boundValue<CQelString>(CQelString(u"bound"), "bound");
    else if (p.type == "CVector3") {
        // Each component grows by a different amount, so swapped components would show up.
        const CVector3 v = vectorOf(p.def) + CVector3(1, 2, 3);
        out = boundValue<CVector3>(v, "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " +
                                          std::to_string(v.z) + ")");
    } else
        return false;
    return true;
}

TEST(EventTable, EveryBuiltRowIsMadeAlikeByRegistrarClassCreatorAndEventCreator)
{
    CRTTIManager* classes = CRTTIManager::getInstance();
    for (const TableEvent& row : tableEvents()) {
        if (row.pending)
            continue;
        SCOPED_TRACE(row.name + " (line " + std::to_string(row.line) + ")");
        gametest::expectRegisteredEvent(row.id, row.name.c_str());
        // The class registry doesn't use the bare event id. The id is first turned into a class
        // code, which every event must also report as its type code.
        const SCode code = eventClassCode(row.id);
        CClassRTTI* classCreator = classes->findCreator(code);
        qel_refptr<EventCreator> creator(EventCreatorCatalogue::getInstance()->createCreator(row.name));
        ASSERT_TRUE(classCreator && creator);
        EXPECT_TRUE(classCreator->getObjectCode() == code);

        // The four ways to make an event: by name, by id, through the class registry and through
        // the event creator. Each has its own registration, so one of them could be missing or
        // tied to another class without the others noticing.
        qel_refptr<Event> byName(EventRegistry::getInstance()->createEventByName(row.name));
        qel_refptr<Event> byId(EventRegistry::getInstance()->createEventById(row.id));
        Event* byClass = dynamic_cast<Event*>(classes->createObject(code, nullptr));
        Event* byCreator = creator->createEvent(nullptr);
        ASSERT_TRUE(byName && byId && byClass && byCreator);
        // The last two come back as raw pointers with no reference counted. The test has to take
        // hold of them itself, which happens right after this check.
        EXPECT_EQ(byClass->getRefCount(), 0);
        EXPECT_EQ(byCreator->getRefCount(), 0);
        qel_refptr<Event> holdClass(byClass), holdCreator(byCreator);
        // The bytes of one event serve as the measure for all four. Equal bytes mean equal stored
        // parameters, so the detailed comparison with the table is needed for one of them only.
        const std::vector<uint8_t> bytes = entitytest::savedBytes(byName.get());
        for (Event* e : {byName.get(), byId.get(), byClass, byCreator}) {
            EXPECT_EQ(e->getEventID(), row.id);
            EXPECT_TRUE(e->GetTypeCode() == code);
            EXPECT_EQ(entitytest::savedBytes(e), bytes) << "the four ways make different events";
            // The registered name belongs to the class creator; events
            // report none, and no module is reached through a null one.
            EXPECT_TRUE(e->getClassName().isEmpty());
            EXPECT_FALSE(e->isDirectCaller(nullptr, nullptr));
        }
        expectArchived(byName.get(), row);

        const int count = static_cast<int>(row.params.size());
        ASSERT_EQ(creator->getParamCount(), count);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(toUtf8(creator->getParamName(i)), row.params[size_t(i)].key) << i;
            EXPECT_EQ(creator->getParamType(i), row.params[size_t(i)].code) << i;
        }
        // Indices outside the list are allowed and answered with an empty name and type 0. Since 0
        // is also the code for int, the name is what tells the two apart.
        EXPECT_TRUE(creator->getParamName(count).isEmpty());
        EXPECT_EQ(creator->getParamType(count), 0);
        EXPECT_TRUE(creator->getParamName(-1).isEmpty());

        // A source bound at an index changes that parameter alone; one bound
        // past the end changes nothing.
        for (int i = 0; i < count; ++i) {
            // A new creator for each parameter, because a bound source stays with its creator and
            // would otherwise change the events of the following rounds too.
            qel_refptr<EventCreator> single(EventCreatorCatalogue::getInstance()->createCreator(row.name));
            BoundValue bound;
            if (!otherValue(row.params[size_t(i)], bound))
                continue;
            SCOPED_TRACE("bound at " + std::to_string(i));
            single->setParamSource(i, bound.access.get());
            // Index count is one past the last parameter. The entries checked next would reveal it
            // if this binding had any effect.
            single->setParamSource(count, bound.access.get());
            qel_refptr<Event> made(single->createEvent(nullptr));
            expectArchived(made.get(), row, i, bound.value);
            // Read back through the class registry it is the same event; a
            // node without the keys reads the defaults.
            qel_refptr<Event> reread = entitytest::rereadObject<Event>(made.get());
            ASSERT_NE(reread, nullptr);
            EXPECT_EQ(entitytest::savedBytes(reread.get()), entitytest::savedBytes(made.get()));
            // The event still holds the bound value at this point. Reading from an empty node must
            // put the default back, not leave the old value in place.
            qel_refptr<CXQelDocument> empty(new CXQelDocument());
            made->xread(empty->getRoot(), nullptr);
            expectArchived(made.get(), row);
        }
    }
}

TEST(EventTable, EveryEventAcceptsAModuleOfTheClassItNames)
{
    CRTTIManager* classes = CRTTIManager::getInstance();
    std::map<std::string, CClassRTTI*> creators;
    // If two creators report the same class name, emplace keeps the first one.
    for (int i = 0; i < classes->getCreatorCount(); ++i)
        creators.emplace(toUtf8(classes->getCreator(i)->getClassName()), classes->getCreator(i));
    int checked = 0;
    for (const TableEvent& row : tableEvents()) {
        if (row.pending)
            continue;
        // Event_<Modul>_<method>: only module classes registered under
        // their own class name can be made here; the others are checked by
        // their modules' tests.
        const std::string::size_type end = row.name.find('_', 6);
        // The search starts at 6, the length of "Event_". For "Event_EventCaseModul_activate" the
        // next underscore is at 20, so the 14 characters from 6 on give "EventCaseModul". A module
        // name containing an underscore would be cut short here.
        ASSERT_NE(end, std::string::npos) << row.name;
        auto it = creators.find(row.name.substr(6, end - 6));
        if (it == creators.end())
            continue;
        SCOPED_TRACE(row.name);
        // The instance comes back without an owner and is held by reference right away, before the
        // assertion below can leave the test early.
        CQelOB* made = it->second->createInstance(nullptr);
        auto* counted = dynamic_cast<ReferenceQelOB*>(made);
        qel_refptr<ReferenceQelOB> hold(counted);
        auto* modul = dynamic_cast<EntityModul*>(made);
        ASSERT_NE(modul, nullptr);
        qel_refptr<Event> event(EventRegistry::getInstance()->createEventByName(row.name));
        ASSERT_NE(event, nullptr);
        // The counterpart to the earlier check with a null module, which has to be refused.
        EXPECT_TRUE(event->isDirectCaller(nullptr, modul));
        // Counted because the loop skips rows whose module can't be made. If it skipped all of
        // them, the test would pass without having checked anything.
        ++checked;
    }
    // The creatable module classes of the rules, the properties, the models
    // and the AI at least.
    EXPECT_GT(checked, 0);
}

TEST(EventTable, RegistriesHoldExactlyTheTableWithUniqueIdsAndNames)
{
    std::set<std::string> names;
    std::set<int> ids;
    // Two tallies of events by number of parameters, one from the table's rows and one from the
    // creators, so the built code can be held against the same totals.
    std::map<size_t, int> byParamCount, registeredByParamCount;
    int built = 0;
    for (const TableEvent& row : tableEvents()) {
        EXPECT_TRUE(names.insert(row.name).second) << "twice: " << row.name;
        EXPECT_TRUE(ids.insert(row.id).second) << "twice: " << row.id;
        EXPECT_EQ(row.name.rfind("Event_", 0), 0u) << row.name;
        // Pending rows count here too, so the expected totals describe the whole table and don't
        // move when a row gets built.
        ++byParamCount[row.params.size()];
        if (row.pending)
            continue;
        ++built;
        qel_refptr<EventCreator> creator(EventCreatorCatalogue::getInstance()->createCreator(row.name));
        ASSERT_NE(creator, nullptr) << row.name;
        ++registeredByParamCount[size_t(creator->getParamCount())];
    }
    EXPECT_EQ(tableEvents().size(), 171u);
    // The groups add up to the size checked above: 99 + 50 + 17 + 3 + 2 = 171. There is no event
    // with four parameters. Adding a row to the table means raising both the size and its group.
    const std::map<size_t, int> expected = {{0, 99}, {1, 50}, {2, 17}, {3, 3}, {5, 2}};
    EXPECT_EQ(byParamCount, expected);
    // Counted over the registered classes' creators: the same, while no row
    // is pending.
    if (built == static_cast<int>(tableEvents().size())) {
        EXPECT_EQ(registeredByParamCount, expected);
    }

    // Nothing is registered that the table lacks: an event class added in
    // the code needs its row.
    EventRegistry* registry = EventRegistry::getInstance();
    // The direction opposite to the loop above: there every built row needs a creator, here every
    // registered name needs a row.
    for (const std::string& name : registry->getNames())
        EXPECT_EQ(names.count(name), 1u) << name << " is registered but not in the table";
    for (const std::string& name : EventCreatorCatalogue::getInstance()->getNames())
        EXPECT_EQ(names.count(name), 1u) << name << " has a creator but no row";
    // The names alone would not expose a class registered for a row still marked pending, since
    // that row is in the table. The count does, because it covers built rows only.
    EXPECT_EQ(registry->getCount(), built);
    EXPECT_EQ(static_cast<int>(registry->getNames().size()), built);

    // Numbers inside the blocks that no row lists are no events.
    for (int id : {2009, 2033, 2069}) {
        // Confirms first that the table really lacks the number. Should a row take it later, this
        // check fails and says why, and the list of gaps has to be changed.
        EXPECT_EQ(ids.count(id), 0u);
        EXPECT_EQ(registry->createEventById(id), nullptr) << id;
        EXPECT_EQ(CRTTIManager::getInstance()->findCreator(eventClassCode(id)), nullptr) << id;
    }
}

TEST(EventTable, EventCodesStandApartFromClassNumbers)
{
    CRTTIManager* classes = CRTTIManager::getInstance();
    // The number 2003 is used twice, by an ordinary class and by an event. The codes still differ,
    // since eventClassCode yields something other than SCode(2003), so neither hides the other in
    // the shared registry.
    EXPECT_EQ(toUtf8(classes->getClassNameForCode(SCode(2003))), "CAniPoint");
    EXPECT_EQ(toUtf8(classes->getClassNameForCode(eventClassCode(2003))), "Event_EventCaseModul_activate");
    const uint8_t zero[8] = {};
    EXPECT_EQ(classes->findCreator(SCode(2003, 0x1000, 0, zero)), nullptr);
    qel_refptr<Event> made(dynamic_cast<Event*>(classes->createObject(eventClassCode(2003), nullptr)));
    ASSERT_NE(dynamic_cast<Event_EventCaseModul_activate*>(made.get()), nullptr);
}

TEST(EventTable, HurtSourceAndSleepTillTimeCarryTheirDefaultsThroughEveryMaker)
{
    // Made directly, not fetched from the catalogue, so the names, types and defaults are written
    // out here and don't depend on the table being right.
    Event_FirstPersonGameRules_hurtSourceCreator creator;
    ASSERT_EQ(creator.getParamCount(), 3);
    const char* names[] = {"entitysource", "amount", "type"};
    // In the table's terms these codes are an entity, a float and an int.
    const int types[] = {15, 1, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(toUtf8(creator.getParamName(i)), names[i]);
        EXPECT_EQ(creator.getParamType(i), types[i]);
    }
    qel_refptr<Event> byName(EventRegistry::getInstance()->createEventByName("Event_FirstPersonGameRules_hurtSource"));
    qel_refptr<Event> byClass(
        dynamic_cast<Event*>(CRTTIManager::getInstance()->createObject(eventClassCode(177), nullptr)));
    qel_refptr<Event> byCreator(creator.createEvent(nullptr));
    for (Event* e : {byName.get(), byClass.get(), byCreator.get()}) {
        // The cast proves that each way yields this very class, which equal parameter values alone
        // would not show.
        auto* hurt = dynamic_cast<Event_FirstPersonGameRules_hurtSource*>(e);
        ASSERT_NE(hurt, nullptr);
        EXPECT_EQ(hurt->entitysource.get(), nullptr);
        EXPECT_EQ(hurt->amount, 10.0f);
        EXPECT_EQ(hurt->type, 0);
    }
    gametest::FixedValue<float> amount(25.0f);
    qel_refptr<CUniversalIVarSourceAccess> access(new CUniversalIVarSourceAccessTemplate<float>(&amount));
    // Index 1 is the amount. Binding affects events made from now on, so the one created above
    // keeps its 10, and in the new one the other two parameters keep their defaults.
    creator.setParamSource(1, access.get());
    qel_refptr<Event> bound(creator.createEvent(nullptr));
    auto* hurt = static_cast<Event_FirstPersonGameRules_hurtSource*>(bound.get());
    EXPECT_EQ(hurt->entitysource.get(), nullptr);
    EXPECT_EQ(hurt->amount, 25.0f);
    EXPECT_EQ(hurt->type, 0);

    Event_SleepModul_sleepTillTimeCreator sleepCreator;
    qel_refptr<Event> sleepByCreator(sleepCreator.createEvent(nullptr));
    qel_refptr<Event> sleepById(EventRegistry::getInstance()->createEventById(34532));
    for (Event* e : {sleepByCreator.get(), sleepById.get()}) {
        auto* sleep = dynamic_cast<Event_SleepModul_sleepTillTime*>(e);
        ASSERT_NE(sleep, nullptr);
        // 43200 seconds are 12 hours of 3600 seconds each. The member is a double, and the number
        // is represented exactly, so comparing with EXPECT_EQ is sound.
        EXPECT_EQ(sleep->timeinseconds, 43200.0);
        EXPECT_EQ(sleep->bringtosleep.get(), nullptr);
    }
}

} // namespace
