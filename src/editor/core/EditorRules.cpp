#include "editor/core/EditorRules.h"

#include "logging/Log.h"

namespace penwick {

TextRange InputRuleMatch::range(int group) const {
    const qsizetype start = result.capturedStart(group);
    if (start < 0)
        return {paragraphOffset, 0};
    return {paragraphOffset + start, result.capturedLength(group)};
}

std::optional<QRegularExpression> InputRule::compile(const QString& pattern) {
    QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
    if (!expression.isValid()) {
        Log::warning(Log::Category::editor, QStringLiteral("Input rule pattern does not compile"),
                     {{QStringLiteral("pattern"), pattern},
                      {QStringLiteral("error"), expression.errorString()}});
        return std::nullopt;
    }
    return expression;
}

} // namespace penwick
