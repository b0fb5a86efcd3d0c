#include "platform/input/InputError.h"

namespace penwick {

InputError::InputError(Code code, QString message)
    : Error(QStringLiteral("com.vantu.penwick.input"), code, std::move(message)) {}

} // namespace penwick
