#ifndef SETVALUECOMMAND_H
#define SETVALUECOMMAND_H

#include <QUndoCommand>

#include "model/address.h"

// The node an address leads to, by the kind of node a command changes.
template <typename Node> Node* addressedNode(Address& address);
template <> inline Animation* addressedNode<Animation>(Address& address) { return address.animation(); }
template <> inline Entity* addressedNode<Entity>(Address& address) { return address.entity(); }
template <> inline File* addressedNode<File>(Address& address) { return address.file(false); }
template <> inline KelxData* addressedNode<KelxData>(Address& address) { return address.document(); }
template <> inline MainlineKey* addressedNode<MainlineKey>(Address& address) { return address.mainlineKey(); }
template <> inline Object* addressedNode<Object>(Address& address) { return address.object(); }
template <> inline Timeline* addressedNode<Timeline>(Address& address) { return address.timeline(); }
template <> inline TimelineKey* addressedNode<TimelineKey>(Address& address) { return address.key(); }
template <> inline ValueLineHolder* addressedNode<ValueLineHolder>(Address& address) { return address.lineHolder(); }

// Sets one value of one node: redo applies the new value, undo the old one.
// The node is found again on every step; a step whose node is gone does
// nothing. Commands never merge.
template <typename Node, typename Value>
class SetValueCommand : public QUndoCommand
{
public:
    void redo() override
    {
        Node* node = target();
        if (!node)
            return;
        firstRedo = !redoneOnce;
        apply(*node, newValue);
        firstRedo = false;
        redoneOnce = true;
    }

    void undo() override
    {
        if (Node* node = target())
            apply(*node, oldValue);
    }

protected:
    SetValueCommand(const Address& address, const Value& oldValue, const Value& newValue,
                    const QString& text = QString())
        : QUndoCommand(text), nodeAddress(address), oldValue(oldValue), newValue(newValue)
    {
    }
    // Both values default-constructed, for the derived constructor to fill in.
    SetValueCommand(const Address& address, const QString& text) : QUndoCommand(text), nodeAddress(address) {}

    template <typename T> static Address addressOf(T* node) { return node ? node->address() : Address(); }

    // Null when the node no longer exists.
    virtual Node* target() { return nodeAddress.isEmpty() ? nullptr : addressedNode<Node>(*nodeAddress); }
    virtual void apply(Node& node, const Value& value) = 0;
    // True while the first redo that found the node applies: a command pushed
    // after its change was already shown may skip refreshing then.
    bool isFirstRedo() const { return firstRedo; }

    AddressWrapper nodeAddress;
    Value oldValue;
    Value newValue;

private:
    bool redoneOnce = false;
    bool firstRedo = false;
};

#endif
