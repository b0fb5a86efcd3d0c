#include "platform/language/LanguageIdentification.h"

namespace penwick {

ProgramModule<LanguageRecognizer>& LanguageIdentification::module() {
    static ProgramModule<LanguageRecognizer> module(ModuleName);
    return module;
}

ModuleLanguageRecognizer::ModuleLanguageRecognizer(ProgramModule<LanguageRecognizer>& module)
    : m_module(module) {}

std::optional<QString> ModuleLanguageRecognizer::dominantLanguage(const QString& text) const {
    if (const LanguageRecognizer* engine = m_module.get())
        return engine->dominantLanguage(text);
    return std::nullopt;
}

} // namespace penwick
