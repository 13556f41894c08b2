// The session side of a game client for its tests: a client system that
// keeps every block sent on the key channel (and the masks they hold, read
// back through the codec), a help usage store by index, the canvas, the
// screen size and the session's player and world; and a mod client part
// that writes every call into a shared log, in the order made.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ModHooks.h"
#include "client/HelpTextUsage.h"
#include "core/Endian.h"
#include "server/NetClient.h"

namespace gametest {

class RecordingHelpUsage : public QelGame::HelpTextUsage {
public:
    int32_t getUsageCount(int32_t index) override
    {
        ++asks;
        auto it = counts.find(index);
        return it == counts.end() ? 0 : it->second;
    }
    void setUsageCount(int32_t index, int32_t count) override { counts[index] = count; }
    std::map<int32_t, int32_t> counts;
    int asks = 0;
};

class RecordingClientSystem : public QelGame::NetClientSystem {
public:
    explicit RecordingClientSystem(CQelCanvas* canvas, int width = 1024, int height = 768)
        : canvas(canvas), width(width), height(height)
    {
    }
    void sendToServer(const void* data, int32_t byteCount, bool reliable, bool ordered) override
    {
        const auto* b = static_cast<const uint8_t*>(data);
        blocks.emplace_back(b, b + byteCount);
        flags.push_back(reliable && ordered);
        if (byteCount == 8)
            masks.push_back(qel_le::get<uint64_t>(b));
    }
    int getScreenWidth() override { return width; }
    int getScreenHeight() override { return height; }
    CQelCanvas* getCanvas() override { return canvas; }
    QelGame::NetPlayer* getNetPlayer() override { return player; }
    QelGame::NetSystem* getNetSystem() override { return netSystem; }
    CSoundEngineInterface* getSoundInterface() override { return sound; }
    QelGame::HelpTextUsage* getHelpTextUsage() override { return &usage; }
    CWorld* getWorld() override { return world; }

    CQelCanvas* canvas;
    int width;
    int height;
    QelGame::NetPlayer* player = nullptr;
    QelGame::NetSystem* netSystem = nullptr;
    CSoundEngineInterface* sound = nullptr;
    CWorld* world = nullptr;
    RecordingHelpUsage usage;
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<bool> flags;
    std::vector<uint64_t> masks;
};

class RecordingModClient : public Orbendal::CModClient {
public:
    RecordingModClient(std::string tag, std::vector<std::string>* log) : tag(std::move(tag)), log(log) {}
    void think(double, ReferenceADR* c) override { note("think", c); }
    void draw(double, ReferenceADR* c) override { note("draw", c); }
    void predraw(double, ReferenceADR* c) override { note("predraw", c); }
    void beforeDestroy(ReferenceADR* c) override { note("beforeDestroy", c); }
    void afterDestroy(ReferenceADR* c) override { note("afterDestroy", c); }
    void init(ReferenceADR* c) override { note("init", c); }
    void mouseWheel(QelGame::NetMouseEvent*) override { note("mouseWheel"); }
    void mousePosition(QelGame::NetMouseEvent*) override { note("mousePosition"); }
    void mouseDown(QelGame::NetMouseEvent* e) override { note("mouseDown " + std::to_string(e->button)); }
    void mouseUp(QelGame::NetMouseEvent* e) override { note("mouseUp " + std::to_string(e->button)); }
    void keyDown(int32_t key, void*) override { note("keyDown " + std::to_string(key)); }
    void keyUp(int32_t key, void*) override { note("keyUp " + std::to_string(key)); }
    void keyPress(char16_t c, void*) override { note("keyPress " + std::to_string(int(c))); }
    void sendKeys(uint64_t keys) override
    {
        note("sendKeys " + std::to_string(keys));
        sent.push_back(keys);
    }
    // Runs once at the next think (for changes of the list during a walk).
    std::function<void()> onThink;

    std::string tag;
    std::vector<std::string>* log;
    std::vector<uint64_t> sent;

private:
    void note(const std::string& call, ReferenceADR* context = nullptr)
    {
        if (log)
            log->push_back(tag + "." + call + (context ? " context" : ""));
        if (call == "think" && onThink) {
            auto f = std::move(onThink);
            onThink = nullptr;
            f();
        }
    }
};

} // namespace gametest
