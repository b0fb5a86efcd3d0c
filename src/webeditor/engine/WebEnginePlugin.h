#pragma once

#include "webeditor/core/WebEngineModule.h"

#include <QObject>

namespace penwick {

// The web engine module's entry: the pages it makes are WebEngineEditorPage.
class WebEnginePlugin final : public QObject, public WebEngineModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PenwickWebEngineModule_iid)
    Q_INTERFACES(penwick::WebEngineModule)
public:
    using QObject::QObject;
    std::unique_ptr<EditorPage> makePage(Opener openExternally) override;
};

} // namespace penwick
