#pragma once

#include <QUrl>

namespace penwick::WebEditorNavigation {

enum class Decision {
    allow,          // the page's own scheme
    openExternally, // a link the user activated, of an allowed scheme: the desktop opens it
    cancel,         // everything else, in the page and outside it
};

// What the editor page may navigate to. Only "pw-editor" loads inside the page; a link the user
// activated opens outside when its scheme is http, https or mailto, and nothing else is opened.
Decision decide(const QUrl& url, bool userActivatedLink);

} // namespace penwick::WebEditorNavigation
