#include "shared/core/apperror.h"

#include <filesystem>
#include <ios>
#include <stdexcept>

ErrorKind ErrorKindOf(const std::exception &e)
{
    if (auto *app = dynamic_cast<const AppError *>(&e))
        return app->kind();
    if (dynamic_cast<const std::invalid_argument *>(&e) || dynamic_cast<const std::out_of_range *>(&e) ||
        dynamic_cast<const std::range_error *>(&e) || dynamic_cast<const std::overflow_error *>(&e) ||
        dynamic_cast<const std::underflow_error *>(&e))
        return ErrorKind::Conversion;
    if (dynamic_cast<const std::ios_base::failure *>(&e) || dynamic_cast<const std::filesystem::filesystem_error *>(&e))
        return ErrorKind::FileIo;
    return ErrorKind::Other;
}
