#pragma once

#include "editor/core/EditorExtension.h"

#include <QRectF>
#include <QUrl>

#include <functional>
#include <optional>

namespace penwick {

// The one rule for link targets, used by the editor and by every importer.
struct LinkValidationResult {
    enum class Kind { valid, blockedScheme, emptyURL, invalidURL };
    Kind kind = Kind::invalidURL;
    QUrl url;       // valid
    QString scheme; // blockedScheme, lower case

    static LinkValidationResult valid(const QUrl& url) { return {Kind::valid, url, {}}; }
    static LinkValidationResult blocked(const QString& scheme) {
        return {Kind::blockedScheme, {}, scheme};
    }
    static LinkValidationResult empty() { return {Kind::emptyURL, {}, {}}; }
    static LinkValidationResult invalid() { return {Kind::invalidURL, {}, {}}; }

    bool isValid() const { return kind == Kind::valid; }
    // What the link editor shows under its field; nothing for valid and empty input.
    std::optional<QString> errorMessage() const;

    friend bool operator==(const LinkValidationResult&, const LinkValidationResult&) = default;
};

class LinkExtension final : public MarkExtension {
public:
    QString name() const override { return QStringLiteral("link"); }
    MarkType markType() const override { return MarkType::custom(); }
    EditorCommandMap commands() override;
    QList<KeyBinding> keyBindings() override;

    static LinkValidationResult validate(const QString& text);
    // Validates `url` and, when valid, replaces the selection by the display text (or `url` as
    // given) carrying the link. invalidURL without a view.
    static LinkValidationResult insertLink(const QString& url, const QString& displayText,
                                           EditorContext& context);
    // The text range the link editor is anchored on for a selection in a text of `length`.
    static TextRange anchorRange(TextRange selection, qsizetype length);

    // Selected text and the rectangle of the anchor range in screen coordinates (the host maps
    // it with EditorContext::convertFromScreen); set by the host.
    std::function<void(const QString& selectedText, const QRectF& anchor)> onShowLinkPopover;
    std::function<void()> onHideLinkPopover;

    void openLinkEditor(EditorContext& context);
};

} // namespace penwick
