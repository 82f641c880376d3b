#pragma once

// Saves a card model as a pad-information file and loads a card volume's
// model from its pad-information file.

#include <string>

#include <boost/shared_ptr.hpp>

#include "QX/Com/Model.h"

namespace QX {

class CModelPersister {
public:
    explicit CModelPersister(ETarget target);
    // Without a target: Save only.
    CModelPersister();

    // Writes the model's records to the path (created or truncated); the
    // model's target decides the format. False when the model cannot be
    // marshalled or the file cannot be written (a partial file may remain).
    bool Save(CModel const& model, std::string const& path) const;
    // The model of the card at the volume path, with that volume, bank 0 and
    // pad -1; empty for an empty path, a missing or short file, or an invalid
    // record.
    boost::shared_ptr<CModel> Load(std::string const& volume) const;

private:
    boost::shared_ptr<CTargetDescriptor> mTargetDescriptor;
};

} // namespace QX
