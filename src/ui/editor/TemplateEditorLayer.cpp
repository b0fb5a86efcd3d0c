#include "ui/editor/TemplateEditorLayer.h"

#include "editor/core/RichTextCodec.h"
#include "editor/extensions/TableExtension.h"
#include "foundation/UserDefaults.h"
#include "kit/KeyboardFocus.h"
#include "logging/Log.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "settings/Preferences.h"
#include "templates/TemplateStore.h"
#include "ui/editor/TemplateEditorModel.h"
#include "ui/editor/TemplateEditorView.h"
#include "webeditor/core/WebEditorHost.h"

#include <QApplication>
#include <QCoreApplication>

namespace penwick {

namespace {

bool wantsWebEngine(const TemplateEditorLayer::Services& services) {
    return services.webEditorHost && services.defaults &&
           Preferences::useWebTemplateEditor(*services.defaults);
}

// The web editor's page keeps no native table: it would read one as text and save it so. A body
// holding one stays in the native engine, which can.
bool holdsTable(const TemplateEditorMode& mode, const RichTextCodec& codec) {
    const auto rich = mode.item ? mode.item->content().richBody : std::nullopt;
    const auto text = rich ? codec.readAny(*rich) : std::nullopt;
    if (!text)
        return false;
    bool found = false;
    text->enumerateAttribute(
        TextKey::Attachment, text->fullRange(), [&](const QVariant&, TextRange run) {
            const auto attachment = TextAttr::attachment(text->attributesAt(run.location));
            found = attachment && attachment->kind == TableExtension::attachmentKind;
            return !found;
        });
    return found;
}

} // namespace

TemplateEditorLayer::TemplateEditorLayer(Services services, QWidget* host, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_host(host) {
    // Quit ends the event loop with the editor still open: its last write happens then, while
    // the library and the engines are all still there (before the web host goes, below).
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            &TemplateEditorLayer::workspaceChanged);
    // The page takes seconds to start: it loads while the user is still in the library.
    if (m_services.webEditorWanted)
        m_services.webEditorWanted(wantsWebEngine(m_services));
}

void TemplateEditorLayer::workspaceChanged() {
    if (m_editor) {
        // Written to the library it was opened from, which the editor still holds.
        m_editor->model().flush();
        close();
    }
}

TemplateEditorLayer::~TemplateEditorLayer() {
    if (m_editor) {
        m_editor->model().flush();
        delete m_editor;
    }
    if (m_services.webEditorWanted)
        m_services.webEditorWanted(false);
}

bool TemplateEditorLayer::leaveCurrent() {
    if (!m_editor)
        return true;
    if (!m_editor->model().flush())
        return false;
    close();
    return true;
}

bool TemplateEditorLayer::openTemplate(const PersistentIdentifier& id) {
    const auto store = m_services.currentStore ? m_services.currentStore() : nullptr;
    if (!store)
        return false;
    std::shared_ptr<Template> found;
    for (const auto& category : store->categories()) {
        for (const auto& item : category->templates()) {
            if (item->persistentModelID() == id)
                found = item;
        }
    }
    if (!found || !leaveCurrent())
        return false;
    show(TemplateEditorMode::edit(found));
    return true;
}

bool TemplateEditorLayer::createTemplate(const std::shared_ptr<TemplateCategory>& category) {
    if (!category || !leaveCurrent())
        return false;
    show(TemplateEditorMode::create(category));
    return true;
}

void TemplateEditorLayer::show(TemplateEditorMode mode) {
    const auto store = m_services.currentStore ? m_services.currentStore() : nullptr;
    if (!store || !m_host)
        return;
    QString prefix = QStringLiteral(";");
    if (m_services.defaults) {
        if (const auto stored = m_services.defaults->value(QStringLiteral("snippetTriggerPrefix"));
            stored && stored->typeId() == QMetaType::QString) {
            prefix = stored->toString();
        }
    }
    auto model = std::make_unique<TemplateEditorModel>(store, *m_services.scheduler,
                                                       std::move(mode), prefix);
    const EditorCollaborators collaborators{*m_services.scheduler, *m_services.clock,
                                            std::make_shared<PlatformRichTextCodec>()};
    bool web = wantsWebEngine(m_services);
    if (web && holdsTable(model->mode(), *collaborators.codec)) {
        Log::info(Log::Category::editor,
                  QStringLiteral("Template holds a table; opened in the standard editor"));
        web = false;
    }
    WebEditorHost* webHost = web ? m_services.webEditorHost() : nullptr;
    m_openedFrom.clear();
    for (QWidget* w = QApplication::focusWidget(); w && w != m_host; w = w->parentWidget()) {
        if (!m_host->isAncestorOf(w))
            break;
        m_openedFrom.append(w);
    }
    m_editor = new TemplateEditorView(std::move(model), collaborators, m_host, webHost);
    connect(&m_editor->model(), &TemplateEditorModel::dismissed, this, [this] { close(); });
    m_editor->setFocus();
    emit editorChanged();
}

void TemplateEditorLayer::close() {
    if (!m_editor)
        return;
    const QWidget* focused = QApplication::focusWidget();
    const bool keyboardInEditor =
        !focused || m_editor->isAncestorOf(focused) || focused == m_editor;
    m_editor->hide();
    m_editor->deleteLater();
    m_editor = nullptr;
    // After the screen has taken in what the editor saved (a grid rebuilds on the next turn).
    if (keyboardInEditor)
        QMetaObject::invokeMethod(this, &TemplateEditorLayer::giveKeyboardBack,
                                  Qt::QueuedConnection);
    emit editorChanged();
}

void TemplateEditorLayer::giveKeyboardBack() {
    for (const QPointer<QWidget>& place : std::as_const(m_openedFrom)) {
        if (!place || !place->isVisible())
            continue;
        if (place == m_openedFrom.constFirst() && place->isEnabled()) {
            place->setFocus(Qt::OtherFocusReason);
            return;
        }
        const QList<QWidget*> stops = KeyboardFocus::tabStops(*place);
        if (!stops.isEmpty()) {
            stops.constFirst()->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

} // namespace penwick
