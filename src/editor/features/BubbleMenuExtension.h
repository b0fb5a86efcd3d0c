#pragma once

#include "editor/core/EditorExtension.h"

#include <QRectF>

#include <functional>

namespace penwick {

// Decides when a formatting menu floats over a non-empty selection and where. It draws nothing:
// it reports to its host through `onShow` (the selection's first rectangle, in screen
// coordinates, on every selection change while the selection is non-empty, so the host can
// follow it) and `onHide` (once per visible period). With no callbacks set it still keeps
// `isVisible`.
class BubbleMenuExtension final : public EditorExtension {
public:
    QString name() const override { return QStringLiteral("bubbleMenu"); }
    int priority() const override;
    void onSelectionUpdate(EditorContext& context) override;
    void onBlur(EditorContext& context) override;

    bool isVisible() const { return m_isVisible; }

    std::function<void(const QRectF& selectionRect)> onShow;
    std::function<void()> onHide;

private:
    void hide();

    bool m_isVisible = false;
};

} // namespace penwick
