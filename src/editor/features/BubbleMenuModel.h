#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace penwick {

class EditorContext;

// One button of the bubble menu: the command it runs and whether the selection already has what
// the command toggles.
struct BubbleMenuItem {
    QString command;
    QString label;
    bool isActive = false;

    friend bool operator==(const BubbleMenuItem&, const BubbleMenuItem&) = default;
};

// What the formatting menu over a selection offers: the inline formatting commands of its
// editor, in a fixed order, each only when the editor has the command, with its toolbar flag as
// the active state. Follows the editor's toolbar state and extensions. Main thread only; holds
// the context weakly.
class BubbleMenuModel : public QObject {
    Q_OBJECT
public:
    // Space between the selection and the menu.
    static constexpr qreal SelectionGap = 6;

    explicit BubbleMenuModel(EditorContext& context, QObject* parent = nullptr);

    const QList<BubbleMenuItem>& items() const { return m_items; }
    // Runs the item's command in the editor; false when it did not run.
    bool trigger(const QString& command);

    // Where a menu of `size` goes for the selection's first rectangle, all in screen
    // coordinates (y downwards): centred above the selection, or below it where `area` (the
    // visible text, on the screen) has no room above; always kept inside `area`, so it never
    // covers what lies around the text. An invalid `area` keeps nothing.
    static QRectF menuFrame(const QRectF& selectionRect, const QSizeF& size, const QRectF& area);

signals:
    void itemsChanged();

private:
    void refresh();

    QPointer<EditorContext> m_context;
    QList<BubbleMenuItem> m_items;
};

} // namespace penwick
