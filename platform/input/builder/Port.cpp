/*
 * Joins output ports to input ports through heap links that both ends list. Each port's list has
 * its own lock, and each link's lock guards its two end pointers. Emit walks the source's list and
 * delivers under each link's lock. Disconnect clears this end under that lock and frees a link
 * once both ends are null. Connect adds one link to both lists.
 */
#include "platform/input/builder/Port.h"

#include "core/debug/Assert.h"
#include "platform/input/builder/Link.h"
#include "platform/input/builder/Node.h"

#include <mutex>

namespace Korvane::Input::Builder
{

Port::Port(Node& owner, Direction direction, RecordType recordType)
    : owner(owner), direction(direction), recordType(recordType)
{
}

Port::~Port()
{
    Disconnect();
}

void Port::Emit(const void* record)
{
    Threads::Guard guard(linksLock);
    // By index: a delivery may connect further links to this port on this thread.
    for (std::size_t index = 0; index < links.size();)
    {
        Link* link = links[index];
        // Held while the target accepts, so the target's Disconnect cannot null its end in the
        // middle of a delivery.
        std::unique_lock<Threads::CriticalSection> linkGuard(link->lock);
        if (link->IsDead())
        {
            // The target has let go, so this list holds the last reference.
            linkGuard.unlock();
            delete link;
            links.erase(links.begin() + std::ptrdiff_t(index));
            continue;
        }
        Port* target = link->target;
        target->Owner().Accept(*target, record);
        // Advanced only past a live link; after an erase, the same index already holds the next
        // link.
        ++index;
    }
}

void Port::Disconnect()
{
    Threads::Guard guard(linksLock);
    for (Link* link : links)
    {
        bool unreferenced = false;
        {
            // Waits for a delivery in progress over the link.
            Threads::Guard linkGuard(link->lock);
            if (link->source == this)
                link->source = nullptr;
            if (link->target == this)
                link->target = nullptr;
            // Both ends null means the other port let go earlier, so this list held the last
            // reference.
            unreferenced = !link->source && !link->target;
        }
        if (unreferenced)
            delete link;
    }
    links.clear();
}

std::size_t Port::LinkCount() const
{
    Threads::Guard guard(linksLock);
    return links.size();
}

void Connect(Port& first, Port& second)
{
    Port& source = first.IsInput() ? second : first;
    Port& target = first.IsInput() ? first : second;
    KORVANE_ASSERT(!source.IsInput() && target.IsInput());
    KORVANE_ASSERT(source.GetRecordType() == target.GetRecordType());
    // The two list locks are taken one after the other and never together, with the source's list
    // first.
    Link* link = new Link(&source, &target);
    {
        Threads::Guard guard(source.linksLock);
        source.links.push_back(link);
    }
    Threads::Guard guard(target.linksLock);
    target.links.push_back(link);
}

} // namespace Korvane::Input::Builder
