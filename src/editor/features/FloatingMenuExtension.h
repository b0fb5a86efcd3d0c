#pragma once

#include "editor/core/EditorExtension.h"

#include <QRectF>

#include <functional>

namespace penwick {

// Decides when an insert menu floats beside an empty (or blank) line holding the caret, and
// where: `onShow` gets the caret's rectangle in screen coordinates on every text or selection
// change while the condition holds, `onHide` once when it stops holding. Losing focus does not
// hide it. With no callbacks set it still keeps `isVisible`.
class FloatingMenuExtension final : public EditorExtension {
public:
    QString name() const override { return QStringLiteral("floatingMenu"); }
    int priority() const override;
    void onUpdate(EditorContext& context) override { check(context); }
    void onSelectionUpdate(EditorContext& context) override { check(context); }

    bool isVisible() const { return m_isVisible; }

    std::function<void(const QRectF& caretRect)> onShow;
    std::function<void()> onHide;

private:
    void check(EditorContext& context);
    void hide();

    bool m_isVisible = false;
};

} // namespace penwick
