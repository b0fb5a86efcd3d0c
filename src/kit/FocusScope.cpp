#include "kit/FocusScope.h"

#include <QApplication>
#include <QList>
#include <QWidget>

namespace penwick {

bool cycleFocusWithin(QWidget& layer, bool next,
                      const std::function<bool(const QWidget&)>& inScope) {
    QList<QWidget*> chain;
    for (QWidget* w = layer.nextInFocusChain(); w && w != &layer; w = w->nextInFocusChain()) {
        const bool counts = inScope ? inScope(*w) : layer.isAncestorOf(w);
        if (counts && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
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
