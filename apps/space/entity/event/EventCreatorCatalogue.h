// The event creators by event class name. Every event class with a
// parameter list has one creator class (EventCreatorOf); its registration
// enters a maker of that creator here, so that code meeting an event class
// only by its registered name (an audit of the registries, a tool) can bind
// its parameters as an event source does.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace QelGame {

class EventCreator;

class EventCreatorCatalogue {
public:
    using MakeFn = EventCreator* (*)();

    // Created on first use and never destroyed.
    static EventCreatorCatalogue* getInstance();
    // The first maker entered under a name keeps it.
    void add(const std::string& name, MakeFn make);
    // A new creator (reference count 0), null for a name without one.
    EventCreator* createCreator(const std::string& name) const;
    std::vector<std::string> getNames() const;

private:
    EventCreatorCatalogue() = default;
    std::map<std::string, MakeFn> m_makers;
};

} // namespace QelGame
