#include "editor/extensions/LinkExtension.h"

#include "editor/core/LinkSafety.h"
#include "editor/extensions/ExtensionSupport.h"
#include "logging/Log.h"

#include <QRegularExpression>

namespace penwick {

namespace {

std::optional<QUrl> parse(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

LinkValidationResult withHttps(const QString& text) {
    const auto url = parse(QStringLiteral("https://") + text);
    if (!url || url->host().isEmpty())
        return LinkValidationResult::invalid();
    return LinkValidationResult::valid(*url);
}

QString noneIfEmpty(const QString& text) {
    return text.isEmpty() ? QStringLiteral("none") : text;
}

} // namespace

std::optional<QString> LinkValidationResult::errorMessage() const {
    switch (kind) {
    case Kind::invalidURL:
        return QStringLiteral("Invalid URL format");
    case Kind::blockedScheme:
        return QStringLiteral("'%1:' links are not allowed").arg(scheme);
    case Kind::valid:
    case Kind::emptyURL:
        break;
    }
    return std::nullopt;
}

LinkValidationResult LinkExtension::validate(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return LinkValidationResult::empty();
    if (const auto url = parse(trimmed); url && !url->scheme().isEmpty()) {
        const QString scheme = url->scheme().toLower();
        if (allowedLinkSchemes().contains(scheme))
            return LinkValidationResult::valid(*url);
        if (scheme.contains(u'.'))
            return withHttps(trimmed);
        return LinkValidationResult::blocked(scheme);
    }
    static const QRegularExpression schemeLike(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*:"));
    if (schemeLike.match(trimmed).hasMatch())
        return LinkValidationResult::invalid();
    return withHttps(trimmed);
}

LinkValidationResult LinkExtension::insertLink(const QString& url, const QString& displayText,
                                               EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return LinkValidationResult::invalid();
    const LinkValidationResult result = validate(url);
    if (!result.isValid()) {
        const auto parsed = parse(url);
        Log::warning(
            Log::Category::editor, QStringLiteral("Link insertion blocked"),
            {{QStringLiteral("scheme"), noneIfEmpty(parsed ? parsed->scheme() : QString())},
             {QStringLiteral("reason"),
              result.errorMessage().value_or(QStringLiteral("unknown"))}});
        return result;
    }
    Log::debug(Log::Category::editor, QStringLiteral("Inserting link"),
               {{QStringLiteral("scheme"), noneIfEmpty(result.url.scheme())},
                {QStringLiteral("host"), noneIfEmpty(result.url.host())}});
    TextAttributes attributes = storage->typingAttributes();
    attributes.insert(TextKey::Link, result.url);
    attributes.insert(TextKey::UnderlineStyle, 1);
    attributes.insert(TextKey::ForegroundColor, QVariant::fromValue(QColor(0, 122, 255)));
    const QString visible = displayText.isEmpty() ? url : displayText;
    context.insertText(AttributedText(visible, attributes), storage->selectedRange());
    return result;
}

TextRange LinkExtension::anchorRange(TextRange selection, qsizetype length) {
    if (selection.location >= length)
        return {std::max<qsizetype>(length - 1, 0), length == 0 ? 0 : 1};
    return {selection.location,
            std::min(length - selection.location, std::max<qsizetype>(selection.length, 1))};
}

void LinkExtension::openLinkEditor(EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return;
    const TextRange selected = storage->selectedRange();
    const QString text = selected.length >= 1
                             ? storage->string().mid(selected.location, selected.length)
                             : QString();
    const QRectF anchor =
        context.firstRect(anchorRange(selected, storage->length())).value_or(QRectF());
    if (onShowLinkPopover)
        onShowLinkPopover(text, anchor);
}

EditorCommandMap LinkExtension::commands() {
    return {{QStringLiteral("insertLink"),
             ext::action<LinkExtension>(sharedSelf<LinkExtension>(),
                                        [](auto& me, auto& c) { me.openLinkEditor(c); })}};
}

QList<KeyBinding> LinkExtension::keyBindings() {
    return {ext::commandBinding(QStringLiteral("k"), KeyModifier::Command,
                                QStringLiteral("insertLink"))};
}

} // namespace penwick
