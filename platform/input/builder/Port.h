#pragma once
// One end of an input node: an input port receives records, an output port sends them
// along its links. Two ports are joined by Connect(); the link record they then share
// lives until both ends have let go of it (Link.h).
//
// A port's list of links has its own lock, so consumers may connect and destroy their
// nodes on worker threads while the main thread emits into the same entry ports. An
// emission holds the list for its whole walk: a node connected meanwhile receives from
// the next emission on, and a node being destroyed waits for the walk to pass.

#include "core/threading/CriticalSection.h"

#include <cstddef>
#include <vector>

namespace Korvane::Input::Builder
{

class Link;
class Node;

// What a port carries; Connect joins only ports of the same kind, which is what makes
// the nodes' casts of the records they accept safe.
enum class RecordType
{
    Key,    // KeyRecord
    Cursor, // CursorRecord
};

enum class Direction
{
    Input,
    Output,
};

class Port
{
public:
    Port(Node& owner, Direction direction, RecordType recordType);
    // Lets go of every link (Node::Disconnect); the owner calls it before its own state dies.
    ~Port();

    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    Node& Owner() const { return owner; }
    bool IsInput() const { return direction == Direction::Input; }
    RecordType GetRecordType() const { return recordType; }

    // Delivers `record` over every live link of this output port, in the order the links
    // were made, and frees the dead links it meets on the way.
    void Emit(const void* record);

    // Detaches this end from every link; a link whose other end is gone too is freed.
    void Disconnect();

    // Links in the list, dead ones included (they go at the next Emit or Disconnect).
    std::size_t LinkCount() const;

private:
    friend void Connect(Port& first, Port& second);

    Node& owner;
    const Direction direction;
    const RecordType recordType;
    mutable Threads::CriticalSection linksLock;
    std::vector<Link*> links;
};

// Joins an output port and an input port of the same record type, given in either
// order; a fatal assertion otherwise. Joining the same pair twice makes two links, so
// every record then arrives twice.
void Connect(Port& first, Port& second);

} // namespace Korvane::Input::Builder
