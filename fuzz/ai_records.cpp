// Fuzz target: the AI's friend/enemy rules and AI events as entity class
// files and saves hold them, one node of a real file (a binary node
// document, or else XML text) read into each of the four record classes.
// A record that reads is saved as an object file, loaded back through the
// class registry as the same class and saved again to the same bytes; a
// read rule is matched against a class with a description tree (whatever
// it holds, the answer is a plain yes or no, and a refusing rule never
// accepts).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "ai/AIController.h"
#include "ai/AIEvent.h"
#include "ai/FriendEnemyRules.h"
#include "core/RefPtr.h"
#include "entity/ClassSystem.h"
#include "entity/EntityClass.h"
#include "io/MemoryStream.h"
#include "io/ObjectArchive.h"
#include "io/ObjectFile.h"

namespace {

template <class T>
void readAndReread(CXNode* node, QelGame::EntityClass* subject)
{
    qel_refptr<T> record(new T());
    qel_refptr<CReadInfo> read(new CReadInfo());
    if (!fuzzGuarded([&] { record->xread(node, read.get()); }))
        return;
    const std::vector<uint8_t> saved = fuzzSavedObjectBytes(record.get());
    qel_refptr<CMemoryStream> in(new CMemoryStream(const_cast<uint8_t*>(saved.data()),
                                                   static_cast<int>(saved.size()), false));
    CQelOB* loaded = nullptr;
    if (loadObjectFromBinaryStream(in.get(), nullptr, &loaded) != 0)
        __builtin_trap();
    qel_refptr<T> back = fuzzHeldObject<T>(loaded);
    if (!back || back->GetTypeCode() != record->GetTypeCode() || fuzzSavedObjectBytes(back.get()) != saved)
        __builtin_trap();
    if constexpr (std::is_base_of_v<QelGame::CBaseAIFriendEnemyDetection, T>) {
        QelGame::CBaseAIFriendEnemyDetection* rules[] = {record.get(), nullptr};
        const bool accepted = QelGame::AIController::matchesRules(rules, 2, subject);
        if (accepted && record->getNot())
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qel_refptr<CXDocument> document = fuzzNodeDocument("ai_records.bin", data, size);
    if (!document)
        return 0;
    CXNode* node = document->getRoot();
    if (CXNode* child = node->getNodeByName(u"Record"))
        node = child;

    qel_refptr<QelGame::GameClassDescription> animal(new QelGame::GameClassDescription(u"Animal"));
    qel_refptr<QelGame::GameClassDescription> monster(new QelGame::GameClassDescription(u"Monster", animal.get()));
    {
        qel_refptr<QelGame::EntityClass> wolves(new QelGame::EntityClass(nullptr, u"Wolf", monster.get()));
        readAndReread<QelGame::CBaseAIFriendEnemyDetection>(node, wolves.get());
        readAndReread<QelGame::CFriendEnemyClass>(node, wolves.get());
        readAndReread<QelGame::CFriendEnemyEntity>(node, wolves.get());
        readAndReread<QelGame::CAIEvent>(node, wolves.get());
    }
    processDeferredReleases();
    return 0;
}
