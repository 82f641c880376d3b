#include "QX/Com/ModelPersister.h"

#include <sstream>

#include "QX/Com/ModelMarshaller.h"
#include "QX/Linux/CardFileUtility.h"
#include "SL/Com/File/DataSource.h"

namespace QX {

CModelPersister::CModelPersister(ETarget target) : mTargetDescriptor(new CTargetDescriptor(target)) {}

CModelPersister::CModelPersister() {}

bool CModelPersister::Save(CModel const& model, std::string const& path) const
{
    boost::shared_ptr<ASampleInformationDto> const dto = CModelMarshaller().Marshall(model);
    if (!dto) {
        return false;
    }
    boost::shared_ptr<std::ostream> const stream = SL::CFileDataSource(path, false).CreateOutputStream();
    if (!stream) {
        return false;
    }
    return dto->Write(*stream);
}

boost::shared_ptr<CModel> CModelPersister::Load(std::string const& volume) const
{
    boost::shared_ptr<CModel> none;
    if (volume.empty() || !mTargetDescriptor || !mTargetDescriptor->IsValid()) {
        return none;
    }
    std::string const path = volume + mTargetDescriptor->GetSampleInformationFilePathName();
    // Only a regular file is read, opened without blocking: a pipe or a
    // device there would wait for ever. A longer file loads from its first
    // records, so no more than the records are read.
    std::string bytes;
    if (!ReadRegularFile(path, static_cast<std::size_t>(mTargetDescriptor->GetSampleInformationFileByteSize()), bytes)) {
        return none;
    }
    std::istringstream stream(bytes);
    boost::shared_ptr<ASampleInformationDto> const dto = ASampleInformationDto::Create(mTargetDescriptor->GetTarget());
    if (!dto || !dto->Read(stream)) {
        return none;
    }
    boost::shared_ptr<CModel> const model = CModelMarshaller().Unmarshall(*dto);
    if (!model) {
        return none;
    }
    model->mCurrentVolumeName = volume;
    model->mCurrentBankId = 0;
    return model;
}

} // namespace QX
