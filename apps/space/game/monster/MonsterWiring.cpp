/*
 * Checks content names, fills sound emitters and wires material switches for an entity class under
 * construction. A sound text goes through split twice, by line and then by semicolon, and each
 * piece passes contentName before it reaches the emitter. The functions keep no state of their
 * own; their results go into the class or emitter handed in.
 */
#include "monster/MonsterWiring.h"

#include <string>
#include <vector>

#include "audio/AudioEmitter.h"
#include "core/Log.h"
#include "effect/EffectReceiverModul.h"
#include "io/FileSystem.h"
#include "logic/CaseEvents.h"
#include "logic/EventCaseModul.h"
#include "mapclass/MapWiring.h"
#include "text/TextConvert.h"

namespace QelGame::monsterwiring {

namespace {

// The pieces of the text between the separator (an empty text gives one
// empty piece).
std::vector<CQelString> split(const CQelString& text, char16_t separator)
{
    std::vector<CQelString> pieces;
    int start = 0;
    const int n = text.length();
    // Running up to and including n closes the last piece inside the loop. The test i == n comes
    // first, so at(n) is never read. "a;;b" gives "a", "" and "b".
    for (int i = 0; i <= n; ++i) {
        if (i == n || *text.at(i) == separator) {
            pieces.emplace_back(text, start, i - start);
            start = i + 1;
        }
    }
    return pieces;
}

} // namespace

CQelString contentName(const CQelString& name, const char* what)
{
    if (name.isEmpty())
        return name;
    CQelString normalised;
    if (normaliseContentName(name, normalised))
        return normalised;
    qelLogLine(std::string("Refused ") + what + " name \"" + toUtf8(name) + "\": it leaves the game folder");
    // A refused name and an empty one both come back empty, so a caller that must tell them apart
    // has to look at its input too.
    return CQelString();
}

void addSoundLines(AudioStaticEmitter* emitter, const CQelString& text)
{
    for (CQelString line : split(text, u'\n')) {
        if (!line.isEmpty() && *line.at(line.length() - 1) == u'\r')
            line = CQelString(line, 0, line.length() - 1);
        if (line.isEmpty())
            continue;
        CQelString files;
        bool first = true;
        for (const CQelString& piece : split(line, u';')) {
            // An empty piece stays as the emitter takes it; a refused name
            // is left out.
            const CQelString file = contentName(piece, "sound");
            if (!piece.isEmpty() && file.isEmpty())
                continue;
            // The flag decides on the separator, not files being empty: ";a" starts with an empty
            // piece and has to come out as ";a", not as "a".
            files = first ? file : files + u";" + file;
            first = false;
        }
        // Still true when every name of the line was refused; such a line adds nothing.
        if (!first)
            emitter->setSoundFiles(files);
    }
}

void setEmitterParameters(EntityClass* cls, AudioStaticEmitter* emitter, const EmitterSettings& settings)
{
    using mapwiring::fixed;
    emitter->setPitchSource(fixed(cls, 1.0f));
    emitter->setRolloffSource(fixed(cls, settings.rolloff));
    emitter->setPositionMode(settings.positionMode);
    emitter->setLifetimeSource(fixed(cls, settings.lifetime));
    emitter->setStrengthSource(fixed(cls, settings.strength));
    emitter->setBoolParamSource(fixed(cls, false));
}

EventCaseModul* materialSwitch(EntityClass* cls, EffectOnceRay* receiver, const CQelString& name)
{
    using namespace mapwiring;
    auto* cases = named(cls, new EventCaseModul(cls), name);
    // The switch gets the address of a member of the receiver, so the receiver must live as long
    // as the switch can read it.
    cases->setCaseInput(&receiver->materialIdSource);
    cases->setDefaultCase(0);
    connect<Event_EventCaseModul_activate>(receiver->getEventSource(), cases);
    return cases;
}

} // namespace QelGame::monsterwiring
