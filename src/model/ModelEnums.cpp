#include "model/ModelEnums.h"

namespace penwick {

DecodingError::DecodingError(QString detail)
    : Error(QStringLiteral("penwick.decoding"), DataCorrupted,
            QStringLiteral("Some saved data could not be read.")),
      m_detail(std::move(detail)) {}

} // namespace penwick
