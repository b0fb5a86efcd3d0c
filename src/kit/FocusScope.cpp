#include "kit/FocusScope.h"

#include "kit/KeyboardFocus.h"

#include <QApplication>
#include <QList>
#include <QWidget>

namespace penwick {

bool cycleFocusWithin(QWidget& layer, bool next,
                      const std::function<bool(const QWidget&)>& inScope) {
    // In the order of the screen; the layer itself is no stop of its own.
    QList<QWidget*> chain;
    QWidget* window = layer.window();
    for (QWidget* w : KeyboardFocus::tabStops(inScope ? *window : layer)) {
        const bool counts = inScope ? inScope(*w) : layer.isAncestorOf(w);
        if (counts && w != &layer) {
            chain.append(w);
        }
    }
    if (chain.isEmpty()) {
        layer.setFocus(Qt::TabFocusReason);
        return true;
    }
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    qsizetype target = 0;
    if (at < 0) {
        target = next ? 0 : chain.size() - 1;
    } else {
        target = (at + (next ? 1 : chain.size() - 1)) % chain.size();
    }
    chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace penwick
