#include "webeditor/core/WebEditorNavigation.h"

#include "editor/core/LinkSafety.h"
#include "webeditor/core/WebEditorAssets.h"

#include <QVariant>

namespace penwick::WebEditorNavigation {

Decision decide(const QUrl& url, bool userActivatedLink) {
    if (!url.isValid() || url.isEmpty()) {
        return Decision::cancel;
    }
    if (url.scheme() == QLatin1String(WebEditorAssets::Scheme)) {
        return Decision::allow;
    }
    if (userActivatedLink && isAllowedLink(QVariant(url))) {
        return Decision::openExternally;
    }
    return Decision::cancel;
}

} // namespace penwick::WebEditorNavigation
