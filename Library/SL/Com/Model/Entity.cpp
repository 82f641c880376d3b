/*
 * Defines the shared copy-all identifier, attribute copying and naming for entities, the default
 * entity descriptions, and the process-wide current domain. The domain lives in one function-local
 * pointer: Domain builds a default on first use, ConstructDomain replaces it with a fresh default,
 * and SetDomain installs the caller's.
 */
#include "SL/Com/Model/Entity.h"

#include "SL/Com/Model/EntityId.h"

namespace SL {

CEntityId const IEntity::sCopyAll;

void IEntity::CopyAttribute(IEntity const& source)
{
    SetActive(source.IsActive());
    SetName(source.GetName());
    SetCaption(source.GetCaption());
    SetText(source.GetText());
}

// Names appear in a fixed order whatever the flags' order: eText | eName gives "(Name)(Text)", and
// 0 gives an empty string.
std::string IEntity::ToString(int attributes)
{
    std::string text;
    if ((attributes & eActivity) != 0) {
        text += "(Activity)";
    }
    if ((attributes & eName) != 0) {
        text += "(Name)";
    }
    if ((attributes & eCaption) != 0) {
        text += "(Caption)";
    }
    if ((attributes & eText) != 0) {
        text += "(Text)";
    }
    return text;
}

IEntityDescription<IWave>& CDefaultDomain::WaveDescription()
{
    // Each description is built on its first request and then shared by every caller.
    static CDefaultDescription<IWave> sDescription;
    return sDescription;
}

IEntityDescription<IChannel>& CDefaultDomain::ChannelDescription()
{
    static CDefaultDescription<IChannel> sDescription;
    return sDescription;
}

IEntityDescription<IEnvelope>& CDefaultDomain::EnvelopeDescription()
{
    static CDefaultDescription<IEnvelope> sDescription;
    return sDescription;
}

IEntityDescription<ILoop>& CDefaultDomain::LoopDescription()
{
    static CDefaultDescription<ILoop> sDescription;
    return sDescription;
}

namespace {

// The current domain; empty until first use.
boost::shared_ptr<IDomain>& CurrentDomain()
{
    static boost::shared_ptr<IDomain> nDomain;
    return nDomain;
}

} // namespace

boost::shared_ptr<IDomain> Domain()
{
    if (!CurrentDomain()) {
        ConstructDomain();
    }
    return CurrentDomain();
}

void ConstructDomain()
{
    CurrentDomain().reset(new CDefaultDomain());
}

void SetDomain(boost::shared_ptr<IDomain> domain)
{
    // The previous domain lands in the parameter and is released on return unless held elsewhere;
    // an empty argument makes the next Domain call build a default.
    CurrentDomain().swap(domain);
}

} // namespace SL
