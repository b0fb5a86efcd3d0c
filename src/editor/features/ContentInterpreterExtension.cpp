#include "editor/features/ContentInterpreterExtension.h"

#include "editor/core/EditorContext.h"
#include "editor/core/ExtensionCatalogue.h"
#include "editor/interchange/MarkdownInterpreter.h"
#include "editor/interchange/RichTextInterpreter.h"
#include "logging/Log.h"

#include <QElapsedTimer>
#include <QSet>

#include <cmath>

namespace penwick {

namespace {

QString milliseconds(const QElapsedTimer& timer) {
    return QString::number(double(timer.nsecsElapsed()) / 1e6, 'f', 1);
}

void debug(const QString& message, const Log::Metadata& metadata = {}) {
    Log::debug(Log::Category::editor, message, metadata);
}

std::optional<AttributedText>
timedRoute(const QString& doneMessage, const AttributedText& content,
           std::optional<AttributedText> (*interpreter)(const AttributedText&)) {
    QElapsedTimer timer;
    timer.start();
    auto result = interpreter(content);
    debug(doneMessage, {{QStringLiteral("timeMs"), milliseconds(timer)},
                        {QStringLiteral("contentLength"), QString::number(content.length())},
                        {QStringLiteral("detected"), booleanText(result.has_value())}});
    return result;
}

} // namespace

int ContentInterpreterExtension::priority() const {
    return ExtensionPriority::contentInterpreter;
}

QList<PasteRule> ContentInterpreterExtension::pasteRules() {
    return {{QStringLiteral("interpretContent"), [](const AttributedText& content, EditorContext&) {
                 return interpretContent(content);
             }}};
}

std::optional<AttributedText>
ContentInterpreterExtension::interpretContent(const AttributedText& content) {
    if (content.isEmpty())
        return std::nullopt;
    if (content.attribute(TextKey::PreAnnotated, 0).isValid()) {
        AttributedText copy = content;
        copy.removeAttribute(TextKey::PreAnnotated, copy.fullRange());
        debug(QStringLiteral("ContentInterpreter: pre-annotated content, skipping interpreter"));
        return copy;
    }
    const QVariant sourceValue = content.attribute(TextKey::PasteSource, 0);
    const std::optional<QString> source = sourceValue.metaType() == QMetaType::fromType<QString>()
                                              ? std::optional(sourceValue.toString())
                                              : std::nullopt;
    debug(QStringLiteral("ContentInterpreter dispatching"),
          {{QStringLiteral("source"), source.value_or(QStringLiteral("nil"))},
           {QStringLiteral("length"), QString::number(content.length())}});

    QElapsedTimer timer;
    timer.start();
    static const QSet<QString> richSources{QStringLiteral("html"), QStringLiteral("rtf"),
                                           QStringLiteral("rtfd"), QStringLiteral("attributed")};
    std::optional<AttributedText> result;
    if (source == QStringLiteral("slack"))
        result = std::nullopt;
    else if (source && richSources.contains(*source))
        result = interpretRichText(content);
    else if (source == QStringLiteral("plain"))
        result = interpretMarkdown(content);
    else
        result = interpretByHeuristic(content);
    debug(QStringLiteral("ContentInterpreter done"),
          {{QStringLiteral("timeMs"), milliseconds(timer)},
           {QStringLiteral("transformed"), booleanText(result.has_value())}});
    return result;
}

std::optional<AttributedText>
ContentInterpreterExtension::interpretRichText(const AttributedText& content) {
    return timedRoute(QStringLiteral("interpretRichText done"), content,
                      &RichTextInterpreter::interpret);
}

std::optional<AttributedText>
ContentInterpreterExtension::interpretMarkdown(const AttributedText& content) {
    return timedRoute(
        QStringLiteral("interpretMarkdown done"), content,
        [](const AttributedText& text) { return MarkdownInterpreter::interpret(text); });
}

std::optional<AttributedText>
ContentInterpreterExtension::interpretByHeuristic(const AttributedText& content) {
    // Sizes in whole points, halves away from zero; the scan stops at the second size, so a long
    // text of many runs is not read to its end.
    QSet<long> sizes;
    content.enumerateAttribute(TextKey::Font, content.fullRange(),
                               [&](const QVariant& value, TextRange) {
                                   if (value.metaType() != QMetaType::fromType<TextFont>())
                                       return true;
                                   double size = value.value<TextFont>().pointSize;
                                   if (size <= 0)
                                       size = EditorContext::defaultFont().pointSize;
                                   sizes.insert(std::lround(size));
                                   return sizes.size() < 2;
                               });
    const bool varyingFonts = sizes.size() > 1;
    debug(QStringLiteral("ContentInterpreter heuristic"),
          {{QStringLiteral("varyingFonts"), booleanText(varyingFonts)}});
    return varyingFonts ? interpretRichText(content) : interpretMarkdown(content);
}

} // namespace penwick
