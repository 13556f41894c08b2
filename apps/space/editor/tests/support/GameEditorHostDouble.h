// A game editor host that records the game speed it is given, with the
// engine settings of its own and no sound engine.
#pragma once

#include "game/GameEditorHost.h"
#include "settings/EngineData.h"

namespace editortest {

class GameEditorHostDouble : public QelEditor::CGameEditorHost {
public:
    void setPaused(bool on) override { paused = on; }
    bool isPaused() const override { return paused; }
    void requestSingleStep() override { stepframe = true; }
    void setTimescale(float factor) override { timescale = factor; }
    float getTimescale() const override { return timescale; }
    CEngineData* getEngineData() override { return &engineData; }
    CSoundEngineInterface* getSoundEngine() override { return nullptr; }

    bool paused = false;
    bool stepframe = false;
    float timescale = 1.0f;
    CEngineData engineData;
};

} // namespace editortest
