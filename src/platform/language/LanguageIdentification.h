#pragma once

#include "foundation/ProgramModule.h"
#include "platform/language/LanguageRecognizer.h"

namespace penwick {

// The language identification engine (CLD2) as the program opens it on first use, from its
// module ("penwick-language.so", ProgramModules), so that its tables stay out of start-up.
namespace LanguageIdentification {

inline const QString ModuleName = QStringLiteral("penwick-language");

// The process's one module, opened by the first guess from any thread.
ProgramModule<LanguageRecognizer>& module();

} // namespace LanguageIdentification

// The recogniser the program uses: each guess asks the module, opened at the first. Without the
// module no language can be told: every guess is none.
class ModuleLanguageRecognizer final : public LanguageRecognizer {
public:
    explicit ModuleLanguageRecognizer(
        ProgramModule<LanguageRecognizer>& module = LanguageIdentification::module());

    std::optional<QString> dominantLanguage(const QString& text) const override;

private:
    ProgramModule<LanguageRecognizer>& m_module;
};

} // namespace penwick
