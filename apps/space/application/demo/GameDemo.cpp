/*
 * Turns recorded input events into a stored object graph and back, and moves the manager between
 * idle, recording and playing. Events enter through a receiver, which appends them to the
 * manager's demo while recording; stopRecording then writes that demo out in one go. Playback goes
 * the other way: the file is loaded, its event list is checked, and only then does the demo become
 * visible through getDemo. The event classes read and write in layers, base fields first and then
 * their own.
 */
#include "demo/GameDemo.h"

#include <string>

#include "core/Log.h"
#include "io/ClassRegistry.h"
#include "io/ObjectArchive.h"
#include "io/ObjectFile.h"
#include "io/TypedArchive.h"
#include "text/TextConvert.h"
#include "undo/ReferenceAdapter.h"

// Each class is registered under the constant that its GetTypeCode also returns, so the two cannot
// drift apart.
QEL_REGISTER_CLASS(CGameDemo, SCode(CGameDemo::kClassId));
QEL_REGISTER_CLASS(CGameEvent, SCode(CGameEvent::kClassId));
QEL_REGISTER_CLASS(CGameMouseEvent, SCode(CGameMouseEvent::kClassId));
QEL_REGISTER_CLASS(CGameKeyEvent, SCode(CGameKeyEvent::kClassId));
QEL_REGISTER_CLASS(CGameDesktopEvent, SCode(CGameDesktopEvent::kClassId));

CQelString CGameEvent::getClassName() { return CQelString(u"CGameEvent"); }

// The key strings of xread and xwrite have to stay identical in pairs, here and in the derived
// classes; a key renamed on one side alone no longer finds its value.
void CGameEvent::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xread(node, info);
    xreadString(m_receiver, node, info, CQelString(u"EventReceiver"), CQelString());
}

void CGameEvent::xwrite(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xwrite(node, info);
    xwriteString(m_receiver, node, info, CQelString(u"EventReceiver"));
}

CQelString CGameDesktopEvent::getClassName() { return CQelString(u"CGameDesktopEvent"); }

void CGameDesktopEvent::xread(CXNode* node, CWriteReadInterface* info)
{
    CGameEvent::xread(node, info);
    // The last arguments repeat the members' initialisers from the class, here 0 and false.
    xreadInt(m_type, node, info, CQelString(u"Type"), 0);
    xreadBool(m_shiftL, node, info, CQelString(u"ShiftL"), false);
    xreadBool(m_shiftR, node, info, CQelString(u"ShiftR"), false);
}

void CGameDesktopEvent::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CGameEvent::xwrite(node, info);
    xwriteInt(m_type, node, info, CQelString(u"Type"));
    xwriteBool(m_shiftL, node, info, CQelString(u"ShiftL"));
    xwriteBool(m_shiftR, node, info, CQelString(u"ShiftR"));
}

CQelString CGameMouseEvent::getClassName() { return CQelString(u"CGameMouseEvent"); }

void CGameMouseEvent::xread(CXNode* node, CWriteReadInterface* info)
{
    CGameDesktopEvent::xread(node, info);
    xreadInt(m_button, node, info, CQelString(u"Button"), 0);
    xreadInt(m_x, node, info, CQelString(u"X"), 0);
    xreadInt(m_y, node, info, CQelString(u"Y"), 0);
    xreadFloat(m_amount, node, info, CQelString(u"Amount"), 0.0f);
    xreadInt(m_steps, node, info, CQelString(u"Steps"), 0);
    xreadInt(m_realMouseX, node, info, CQelString(u"RealMouseX"), 0);
    xreadInt(m_realMouseY, node, info, CQelString(u"RealMouseY"), 0);
}

void CGameMouseEvent::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CGameDesktopEvent::xwrite(node, info);
    xwriteInt(m_button, node, info, CQelString(u"Button"));
    xwriteInt(m_x, node, info, CQelString(u"X"));
    xwriteInt(m_y, node, info, CQelString(u"Y"));
    xwriteFloat(m_amount, node, info, CQelString(u"Amount"));
    xwriteInt(m_steps, node, info, CQelString(u"Steps"));
    xwriteInt(m_realMouseX, node, info, CQelString(u"RealMouseX"));
    xwriteInt(m_realMouseY, node, info, CQelString(u"RealMouseY"));
}

CQelString CGameKeyEvent::getClassName() { return CQelString(u"CGameKeyEvent"); }

void CGameKeyEvent::xread(CXNode* node, CWriteReadInterface* info)
{
    CGameDesktopEvent::xread(node, info);
    xreadInt(m_virtualKey, node, info, CQelString(u"VirtualKey"), 0);
    xreadInt(m_key, node, info, CQelString(u"Key"), 0);
    xreadInt(m_info, node, info, CQelString(u"Info"), 0);
}

void CGameKeyEvent::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CGameDesktopEvent::xwrite(node, info);
    xwriteInt(m_virtualKey, node, info, CQelString(u"VirtualKey"));
    xwriteInt(m_key, node, info, CQelString(u"Key"));
    xwriteInt(m_info, node, info, CQelString(u"Info"));
}

CQelString CGameDemo::getClassName() { return CQelString(u"CGameDemo"); }

void CGameDemo::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xread(node, info);
    // The adapter gets the address of m_events, so reading fills the demo's own list and not a
    // copy.
    xreadReferenceList(new CListReferenceAdapter<CGameEvent>(&m_events), node, info, CQelString(u"Events"));
}

void CGameDemo::xwrite(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xwrite(node, info);
    xwriteReferenceList(new CListReferenceAdapter<CGameEvent>(&m_events), node, info, CQelString(u"Events"));
}

void CGameEventReceiver::recordEvent(CGameEvent* event)
{
    if (!event)
        return;
    // Held before the early return below, so an event created just for this call is released when
    // it is not recorded.
    qel_refptr<CGameEvent> hold(event);
    CGameDemo* demo = m_manager ? m_manager->getDemo() : nullptr;
    // Both tests are needed: a demo is also present during playback, and setRecording() enters the
    // recording state without creating one.
    if (!demo || m_manager->getState() != CGameDemoManager::StateRecording)
        return;
    event->m_receiver = m_name;
    demo->getEvents().pushBack(event);
}

CGameDemoManager::~CGameDemoManager() = default;

CGameEventReceiver* CGameDemoManager::createReceiver(const CQelString& name, int32_t id, ReferenceQelOB* object)
{
    auto found = m_receivers.find(name);
    if (found != m_receivers.end())
        return found->second.get();
    // The map's reference keeps the receiver alive after this returns a plain pointer. The
    // receiver points back to the manager without holding it, which avoids a reference cycle.
    qel_refptr<CGameEventReceiver> receiver(new CGameEventReceiver(this, name, id, object));
    m_receivers.emplace(name, receiver);
    return receiver.get();
}

// Only remembers the file name; nothing is written before stopRecording. A demo still held from
// before is replaced unsaved.
void CGameDemoManager::startRecording(const CQelString& fileName)
{
    m_fileName = fileName;
    m_demo = new CGameDemo();
    m_state = StateRecording;
}

int CGameDemoManager::stopRecording()
{
    int code = 0;
    // Without a demo there is nothing to save and the result is 0.
    if (m_demo) {
        code = saveObjectToBinaryFile(m_fileName, m_demo.get());
        if (code)
            qelLogLine("Could not save the demo '" + toUtf8(m_fileName) + "' (" + std::to_string(code) + ")");
    }
    m_demo = nullptr;
    m_state = StateIdle;
    return code;
}

int CGameDemoManager::startPlayback(const CQelString& fileName)
{
    m_fileName = fileName;
    // State and old demo are changed before the load, so both error returns below leave no stale
    // demo behind.
    m_state = StatePlaying;
    m_demo = nullptr;
    CQelOB* loaded = nullptr;
    const int code = loadObjectFromBinaryFile(fileName, this, &loaded);
    if (code) {
        qelLogLine("Could not read the demo '" + toUtf8(fileName) + "' (" + std::to_string(code) + ")");
        return code;
    }
    qel_refptr<CGameDemo> demo = heldLoadedObject<CGameDemo>(loaded);
    // An empty event list passes, while one null entry is enough to fail: with the second of three
    // entries null, the flag goes true, false, false.
    bool events = demo != nullptr;
    if (demo)
        for (int i = 0; i < demo->getEvents().getCount(); ++i)
            events = events && demo->getEvents().get(i) != nullptr;
    if (!events) {
        qelLogLine("The file '" + toUtf8(fileName) + "' is not a demo");
        return kNotADemo;
    }
    m_demo = demo;
    return 0;
}

// Saves nothing, unlike stopRecording; the file name stays readable.
void CGameDemoManager::stopPlayback()
{
    m_demo = nullptr;
    m_state = StateIdle;
}
