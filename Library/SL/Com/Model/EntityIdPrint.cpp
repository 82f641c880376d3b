// The attribute texts of an identifier node, by the kind the node names.

#include <ostream>

#include "SL/Com/Model/Channel.h"
#include "SL/Com/Model/EntityId.h"
#include "SL/Com/Model/Envelope.h"
#include "SL/Com/Model/Loop.h"
#include "SL/Com/Model/Wave.h"

namespace SL {

std::ostream& CEntityIdConstraint::PrintElement(CNode const& node, int attributes, std::ostream& stream)
{
    if (attributes == -1) {
        return stream;
    }
    stream << ", ";
    // The mask goes to the ToString of the node's own kind, so the same bits can read differently
    // per kind. Root type -1 prints "Invalid", and any other type leaves only ", ".
    switch (node.mType) {
    case 0:
        stream << IWave::ToString(attributes);
        break;
    case 1:
        stream << IChannel::ToString(attributes);
        break;
    case 2:
        stream << IEnvelope::ToString(attributes);
        break;
    case 3:
        stream << ILoop::ToString(attributes);
        break;
    case -1:
        stream << "Invalid";
        break;
    default:
        break;
    }
    return stream;
}

} // namespace SL
