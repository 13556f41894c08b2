// Input demos: a recorded sequence of desktop, mouse and key events, each
// addressed to a named receiver, stored as one object graph in a binary node
// document. The manager records into a demo and reads demo files back; the
// receivers are the entry points through which the input sources record.
#pragma once

#include <cstdint>
#include <map>

#include "containers/GrowList.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

class CGameEvent : public ReferenceQelOB {
public:
    static constexpr int kClassId = 113001;
    SCode GetTypeCode() override { return SCode(kClassId); }
    CQelString getClassName() override;
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    // Does nothing in every event class: playback feeds the input wrappers.
    virtual void replay(void* /*target*/) {}

    CQelString m_receiver; // "EventReceiver"
};

class CGameDesktopEvent : public CGameEvent {
public:
    static constexpr int kClassId = 113004;
    // The reserved "Type" of the desktop event that closes each recorded frame.
    static constexpr int32_t kFrameEnd = 0x46454E44;

    SCode GetTypeCode() override { return SCode(kClassId); }
    CQelString getClassName() override;
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    int32_t m_type = 0;    // "Type"
    bool m_shiftL = false; // "ShiftL"
    bool m_shiftR = false; // "ShiftR"
};

class CGameMouseEvent : public CGameDesktopEvent {
public:
    static constexpr int kClassId = 113002;
    // The "Type" of a recorded relative motion (the others are the
    // platform's mouse event codes).
    static constexpr int32_t kMotion = 100;

    SCode GetTypeCode() override { return SCode(kClassId); }
    CQelString getClassName() override;
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    int32_t m_button = 0;     // "Button"
    int32_t m_x = 0;          // "X"
    int32_t m_y = 0;          // "Y"
    float m_amount = 0.0f;    // "Amount"
    int32_t m_steps = 0;      // "Steps"
    int32_t m_realMouseX = 0; // "RealMouseX"
    int32_t m_realMouseY = 0; // "RealMouseY"
};

class CGameKeyEvent : public CGameDesktopEvent {
public:
    static constexpr int kClassId = 113003;
    // "Type" of a key press and of a key release.
    static constexpr int32_t kPressed = 1;
    static constexpr int32_t kReleased = 2;

    SCode GetTypeCode() override { return SCode(kClassId); }
    CQelString getClassName() override;
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    int32_t m_virtualKey = 0; // "VirtualKey"
    int32_t m_key = 0;        // "Key"
    int32_t m_info = 0;       // "Info"
};

class CGameDemo : public ReferenceQelOB {
public:
    static constexpr int kClassId = 113000;
    SCode GetTypeCode() override { return SCode(kClassId); }
    CQelString getClassName() override;
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    CReferenceList<CGameEvent>& getEvents() { return m_events; }

private:
    CReferenceList<CGameEvent> m_events; // "Events"
};

class CGameDemoManager;

class CGameEventReceiver : public ReferenceQelOB {
public:
    CGameEventReceiver(CGameDemoManager* manager, const CQelString& name, int32_t id, ReferenceQelOB* object)
        : m_manager(manager), m_id(id), m_object(object), m_name(name)
    {
    }

    // Stamps the event with this receiver's name and appends it to the
    // manager's current demo; without one (not recording) nothing happens.
    virtual void recordEvent(CGameEvent* event);
    virtual ReferenceQelOB* getObject() { return m_object.get(); }
    virtual int32_t getId() { return m_id; }
    const CQelString& getName() const { return m_name; }

private:
    CGameDemoManager* m_manager;
    int32_t m_id;
    qel_refptr<ReferenceQelOB> m_object;
    CQelString m_name;
};

class CGameDemoManager : public ReferenceQelOB {
public:
    enum : int32_t { StateIdle = 0, StateRecording = 1, StatePlaying = 2 };
    // startPlayback's code for a file whose root is not a demo or whose
    // list holds an entry that is not an event.
    static constexpr int kNotADemo = 1020;

    ~CGameDemoManager() override;

    virtual void think(double /*seconds*/) {}
    virtual bool setRecording()
    {
        m_state = StateRecording;
        return true;
    }
    virtual bool setPlaying()
    {
        m_state = StatePlaying;
        return true;
    }
    // The receiver filed under the name; a new one when there is none (a
    // name already filed hands back its first receiver unchanged).
    virtual CGameEventReceiver* createReceiver(const CQelString& name, int32_t id, ReferenceQelOB* object);
    virtual void startRecording(const CQelString& fileName);
    // Saves the demo to the file; 0 on success, else the save's code. The
    // state is idle afterwards in either case.
    virtual int stopRecording();
    // Reads the demo file; 0 on success, else the reader's code or
    // kNotADemo (logged). Playing afterwards in either case, with no demo
    // when the read failed.
    virtual int startPlayback(const CQelString& fileName);
    virtual void stopPlayback();

    int32_t getState() const { return m_state; }
    const CQelString& getFileName() const { return m_fileName; }
    CGameDemo* getDemo() { return m_demo.get(); }

private:
    int32_t m_state = StateIdle;
    CQelString m_fileName;
    qel_refptr<CGameDemo> m_demo;
    std::map<CQelString, qel_refptr<CGameEventReceiver>> m_receivers;
};
