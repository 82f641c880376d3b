#pragma once

// Converts a card model into the pad-information records of its target and a
// record set back into a new model, field by field.

#include <boost/shared_ptr.hpp>

#include "QX/Com/Model.h"
#include "QX/Com/SampleInformationDto.h"

namespace QX {

class CModelMarshaller {
public:
    CModelMarshaller();

    // The record set of the model's target; empty for another target or when
    // a record comes out invalid (a field of all ones).
    boost::shared_ptr<ASampleInformationDto> Marshall(CModel const& model) const;
    boost::shared_ptr<ASampleInformationDto> MarshallQx310(CModel const& model) const;
    boost::shared_ptr<ASampleInformationDto> MarshallQx310mk(CModel const& model) const;

    // A new model (no volume, bank and pad -1) of the set's target; empty
    // unless the set holds exactly the card's count of records.
    boost::shared_ptr<CModel> Unmarshall(ASampleInformationDto const& dto) const;
    boost::shared_ptr<CModel> Unmarshall(CSampleInformationDto const& dto) const;
    // A record whose channel byte is 0 gives positions as for mono.
    boost::shared_ptr<CModel> Unmarshall(CSampleInformationDtoQx310mk const& dto) const;
};

} // namespace QX
