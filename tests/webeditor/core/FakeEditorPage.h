#pragma once

#include "webeditor/core/EditorPage.h"

#include <QJsonObject>
#include <QStringList>

namespace penwick::test {

// The editor page as a list of the scripts run in it; a test posts the page's messages and
// failures itself.
class FakeEditorPage final : public EditorPage {
public:
    int loads = 0;
    QStringList scripts;

    void load() override { ++loads; }
    void runScript(const QString& script) override { scripts.append(script); }

    void post(const QString& name, const QJsonValue& body = QJsonValue()) {
        emit messagePosted(name, body);
    }
    void ready() { post(QStringLiteral("editorReady"), QJsonObject()); }
    void crash() { emit renderProcessTerminated(); }
    void failLoad(const QString& description, bool provisional = false) {
        emit loadFailed(description, provisional);
    }
    QStringList take() {
        QStringList out = scripts;
        scripts.clear();
        return out;
    }
};

} // namespace penwick::test
