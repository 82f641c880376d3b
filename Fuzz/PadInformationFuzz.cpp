// Loads arbitrary bytes as a card's pad-information file into the card model
// and saves the model back, as the persister does between opening and
// closing its file. The first byte chooses the card (QX-310, QX-720: 23-byte
// records; QX-310MK: 32-byte records), the rest is the file. Nothing may
// crash or overflow; a file that loads gives whole records that write back as
// read; and once saved, a model loads and saves again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "QX/Com/Model.h"
#include "QX/Com/ModelMarshaller.h"
#include "QX/Com/SampleInformationDto.h"

namespace {

// The bytes a model saves to, or empty when it cannot be saved.
std::string PadInformationFuzzSave(QX::CModel const& model)
{
    boost::shared_ptr<QX::ASampleInformationDto> const dto = QX::CModelMarshaller().Marshall(model);
    std::ostringstream out;
    if (!dto || !dto->Write(out)) {
        return std::string();
    }
    return out.str();
}

boost::shared_ptr<QX::CModel> PadInformationFuzzLoad(QX::ETarget target, std::string const& bytes)
{
    boost::shared_ptr<QX::ASampleInformationDto> const dto = QX::ASampleInformationDto::Create(target);
    std::istringstream in(bytes);
    if (!dto || !dto->Read(in)) {
        return boost::shared_ptr<QX::CModel>();
    }
    // The records read are exactly the file's first records.
    std::ostringstream raw;
    if (!dto->Write(raw) || raw.str().empty() || bytes.compare(0, raw.str().size(), raw.str()) != 0) {
        __builtin_trap();
    }
    boost::shared_ptr<QX::CModel> const model = QX::CModelMarshaller().Unmarshall(*dto);
    if (!model) {
        __builtin_trap();  // a complete set of valid records always makes a model
    }
    return model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    QX::ETarget const target = static_cast<QX::ETarget>(data[0] % 3);
    std::string const bytes(reinterpret_cast<char const*>(data) + 1, size - 1);
    boost::shared_ptr<QX::CModel> const model = PadInformationFuzzLoad(target, bytes);
    if (!model) {
        return 0;
    }
    for (std::int32_t bank = 0; bank < model->mTargetDescriptor.GetBankCount(); ++bank) {
        for (std::int32_t pad = 0; pad < model->mTargetDescriptor.GetPadsPerBank(); ++pad) {
            (void)model->IsSampleAssigned(bank, pad);
            (void)model->GetSampleFilePathNameL(bank, pad);
        }
    }
    std::string const saved = PadInformationFuzzSave(*model);
    if (saved.empty()) {
        return 0;  // a field that saves as all ones is refused
    }
    boost::shared_ptr<QX::CModel> const again = PadInformationFuzzLoad(target, saved);
    if (!again || PadInformationFuzzSave(*again) != saved) {
        __builtin_trap();
    }
    return 0;
}
