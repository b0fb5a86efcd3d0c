#pragma once

#include "editor/core/EditorExtension.h"

#include <functional>

namespace penwick {

// Knows whether the document is empty and offers a placeholder text for that case: the text
// view gets it as its placeholder while the document is empty and an empty one otherwise.
class PlaceholderExtension final : public EditorExtension {
public:
    explicit PlaceholderExtension(QString placeholderText = QStringLiteral("Start writing..."))
        : placeholderText(std::move(placeholderText)) {}

    QString name() const override { return QStringLiteral("placeholder"); }
    int priority() const override;
    void onCreate(EditorContext& context) override { updatePlaceholder(context); }
    void onUpdate(EditorContext& context) override { updatePlaceholder(context); }
    void onFocus(EditorContext& context) override { updatePlaceholder(context); }

    // Recomputes the empty state (no view or storage counts as empty), tells
    // `onPlaceholderChange` when it changed, and always refreshes the view's placeholder.
    void updatePlaceholder(EditorContext& context);

    bool isShowing() const { return m_isShowing; }

    QString placeholderText;
    std::function<void(bool)> onPlaceholderChange;

private:
    bool m_isShowing = false;
};

} // namespace penwick
