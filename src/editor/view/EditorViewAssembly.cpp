#include "editor/view/EditorViewAssembly.h"

#include "editor/core/EditorContext.h"
#include "editor/extensions/ImageExtension.h"
#include "editor/view/TableEditingHost.h"
#include "editor/view/WickTextView.h"

#include <QFileDialog>
#include <QMessageBox>

namespace penwick {

EditorViewAssembly::EditorViewAssembly(const EditorCollaborators& collaborators, Preset preset,
                                       QWidget* parent)
    : EditorViewAssembly(collaborators, EditorAssembly::presetExtensions(collaborators, preset),
                         parent) {}

EditorViewAssembly::EditorViewAssembly(const EditorCollaborators& collaborators,
                                       const EditorExtensionList& extensions, QWidget* parent)
    : m_view(new WickTextView(parent)),
      m_editor(std::make_unique<EditorAssembly>(collaborators, *m_view, extensions)) {
    EditorContext& context = m_editor->context();
    m_view->setScheduler(&collaborators.scheduler);
    // A child of the view, so it goes with it.
    m_tableEditing = new TableEditingHost(m_view, &context);
    m_menus = std::make_unique<EditorMenuHost>(*m_view, context);
    m_wiring = std::make_unique<QObject>();
    QObject::connect(&context, &EditorContext::extensionsChanged, m_wiring.get(),
                     [this] { wireImages(); });
    wireImages();
}

void EditorViewAssembly::wireImages() {
    const auto images = m_editor->context().extension<ImageExtension>();
    if (!images)
        return;
    const QPointer<WickTextView> view = m_view;
    images->onShowAlert = [this, view](const QString& title, const QString& message) {
        if (showImageWarning) {
            showImageWarning(title, message);
            return;
        }
        if (!view)
            return;
        auto* box =
            new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::Ok, view->window());
        box->setObjectName(QStringLiteral("editor_imageRefused"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    };
    images->onChooseImageFile = [view]() -> std::optional<QString> {
        if (!view)
            return std::nullopt;
        const QString path = QFileDialog::getOpenFileName(
            view->window(), QStringLiteral("Insert Image"), QString(),
            QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.tif *.tiff)"));
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };
}

EditorViewAssembly::~EditorViewAssembly() {
    if (const auto images = m_editor ? m_editor->context().extension<ImageExtension>() : nullptr) {
        images->onShowAlert = nullptr;
        images->onChooseImageFile = nullptr;
    }
    m_wiring.reset();
    m_menus.reset();
    m_editor.reset();
    delete m_view.data();
}

} // namespace penwick
