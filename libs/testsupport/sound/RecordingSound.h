// Sound doubles that record what is asked of them, for code that plays named
// sounds (GUI sounds, menus): a player that writes one line per call into
// log, and an engine that hands out such a player.
//
//   testsupport::RecordingSoundEngine sound;       // keep alive (or hold by qel_refptr)
//   desktop.setSoundInterface(&sound);
//   ... hover a button ...
//   EXPECT_EQ(sound.player().log, (std::vector<std::string>{
//       "precache sound/ui/hover1.wav", "play sound/ui/hover1.wav 0"}));
//
// Lines: "precache <name>", "play <name> <flag>", "stop <handle>",
// "stopAll"; update and isPlaying are not logged. Handles count from 1; a
// handle plays until it is stopped.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "sound/SoundInterfaces.h"

namespace testsupport {

class RecordingSoundProvider : public CGeneralSoundInterface {
public:
    void precacheSound(const CQelString& file) override;
    int playSound(const CQelString& file, int flag) override;
    void stopSound(int handle) override;
    bool isPlaying(int handle) override { return m_playing.count(handle) != 0; }
    void update(double seconds) override { elapsed += seconds; }
    void stopAll() override;

    std::vector<std::string> log;
    double elapsed = 0.0; // the sum of the update times

private:
    int m_lastHandle = 0;
    std::set<int> m_playing;
};

class RecordingSoundEngine : public CSoundEngineInterface {
public:
    // Starts with a RecordingSoundProvider of its own.
    RecordingSoundEngine();
    void setSoundProvider(CGeneralSoundInterface* provider) override { m_provider = provider; }
    CGeneralSoundInterface* getSoundProvider() override { return m_provider.get(); }

    // The engine's own recording player (also when another one was set).
    RecordingSoundProvider& player() { return *m_own; }

private:
    qel_refptr<RecordingSoundProvider> m_own;
    qel_refptr<CGeneralSoundInterface> m_provider;
};

} // namespace testsupport
