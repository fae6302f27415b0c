#pragma once
// A class's own table of event names and handlers. Each entity class keeps one static
// table and answers HandleEvent by looking there first and then asking its base class,
// so the lookup walks the class chain up to IEntity:
//
//     bool Fader::HandleEvent(std::string_view name, FrameInfo* frame, IEntity* source,
//                             KeyValues* values)
//     {
//         static const EventTable<Fader> table{{"FadeTo", &Fader::OnFadeTo}};
//         return table.Dispatch(*this, name, frame, source, values) ||
//                IEntity::HandleEvent(name, frame, source, values);
//     }
//
// Names compare exactly (case-sensitive bytes); the first matching entry wins, so a
// name registered twice keeps its earlier handler. Tables never change after they are
// built and are read without locks.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Collections
{
class KeyValues;
}

namespace Toolbox::Entities::Interfaces
{
class FrameInfo;
}

namespace Toolbox::Entities::Base
{

class IEntity;

template <typename Class> class EventTable
{
public:
    using Handler = void (Class::*)(Interfaces::FrameInfo*, IEntity*,
                                    Korvane::Collections::KeyValues*);

    struct Entry
    {
        std::string name;
        Handler handler;
    };

    EventTable(std::initializer_list<Entry> entries) : entries(entries) {}

    // Calls the first handler registered under `name`; false when there is none.
    bool Dispatch(Class& target, std::string_view name, Interfaces::FrameInfo* frameInfo,
                  IEntity* source, Korvane::Collections::KeyValues* values) const
    {
        for (const Entry& entry : entries)
            if (entry.name == name)
            {
                (target.*entry.handler)(frameInfo, source, values);
                return true;
            }
        return false;
    }

    const std::vector<Entry>& GetEntries() const { return entries; }

private:
    std::vector<Entry> entries;
};

} // namespace Toolbox::Entities::Base
