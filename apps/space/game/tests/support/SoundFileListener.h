// A listener at a point that keeps the sound file of every audio trigger of
// the server it senses ("?" for a trigger without a sound record). Make it
// after the server and before the classes whose sounds it hears, so it
// leaves the sense manager before they go.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/AudioClass.h"
#include "math/Vector.h"
#include "sense/SenseManager.h"
#include "sense/Trigger.h"
#include "server/ServerCore.h"
#include "support/SenseFixture.h"
#include "text/TextConvert.h"

namespace gametest {

class SoundFileListener {
public:
    explicit SoundFileListener(QelGame::ServerCore* server, const CVector3& at = CVector3(0, 0, 0))
        : m_receiver(std::make_unique<sensetest::RecordingReceiver>(0, at))
    {
        m_receiver->accepts = server->getAudioTriggerClass();
        m_receiver->onBegin = [this](QelGraph::TriggerConnection* c) {
            auto* sound = dynamic_cast<QelGame::AudioClass*>(c->getTrigger()->getData());
            heard.push_back(sound ? toUtf8(sound->soundFile) : std::string("?"));
        };
        server->getSenseManager()->addSenseReceiver(m_receiver.get());
    }
    SoundFileListener(const SoundFileListener&) = delete;
    SoundFileListener& operator=(const SoundFileListener&) = delete;

    std::vector<std::string> heard;

private:
    std::unique_ptr<sensetest::RecordingReceiver> m_receiver;
};

} // namespace gametest
