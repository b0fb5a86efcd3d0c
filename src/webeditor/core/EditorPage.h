#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>

class QWidget;

namespace penwick {

// The one editor page of the process as the host sees it: something that loads the page, runs
// scripts in it without waiting for a result, and reports what the page posts and what goes
// wrong. The application's implementation is a Qt WebEngine view; tests use a fake.
class EditorPage : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~EditorPage() override = default;

    // Starts loading "pw-editor://app/editor.html" (again).
    virtual void load() = 0;
    // Fire and forget: neither the result nor a script error is observed.
    virtual void runScript(const QString& script) = 0;

    // The page's view, lent to one editor's container at a time; null for a page without one.
    virtual QWidget* view() const { return nullptr; }
    // Takes the view out of whatever container holds it, hidden and without a parent.
    virtual void takeView() {}

signals:
    // A message the page posted through its bridge.
    void messagePosted(const QString& name, const QJsonValue& body);
    // Loading or navigating the page failed; `provisional` when nothing of it was shown yet.
    void loadFailed(const QString& description, bool provisional);
    // The page's render process ended; the page shows nothing until it is loaded again.
    void renderProcessTerminated();
};

} // namespace penwick
