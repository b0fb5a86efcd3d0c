#include "ui/editor/NativeTemplatePane.h"

#include "editor/core/DocumentAnnotations.h"
#include "editor/core/EditorContext.h"
#include "ui/editor/ReturnKeyHandling.h"

#include <QKeyEvent>

#include <QPointer>
#include <QVBoxLayout>

namespace penwick {

NativeTemplatePane::NativeTemplatePane(const EditorCollaborators& collaborators, QWidget* parent)
    : QWidget(parent), m_scheduler(collaborators.scheduler),
      m_editor(std::make_unique<EditorViewAssembly>(collaborators, EditorViewAssembly::Preset::full,
                                                    this)) {
    setObjectName(QStringLiteral("editor_native_pane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(&m_editor->view());
    m_editor->view().setObjectName(QStringLiteral("editor_textView"));
    m_editor->view().setFrameShape(QFrame::NoFrame);
    // Return in lists and blocks is decided before the view inserts a line break.
    m_editor->view().installEventFilter(this);
    connect(&m_editor->view().storage(), &TextStorage::edited, this,
            [this](TextStorage::EditMask, TextRange, qsizetype) { onStorageEdited(); });
}

NativeTemplatePane::~NativeTemplatePane() {
    if (m_exportTimer)
        m_scheduler.cancel(m_exportTimer);
    // The view is this widget's child: the assembly lets go of it before Qt deletes it.
    m_editor->view().removeEventFilter(this);
    m_editor.reset();
}

bool NativeTemplatePane::eventFilter(QObject* watched, QEvent* event) {
    if (m_editor && watched == &m_editor->view() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plainReturn = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                                 (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const TextRange selection = m_editor->view().storage().selectedRange();
        if (plainReturn && selection.length == 0 && m_editor->context().isEditable() &&
            !ReturnKeyHandling::handleReturn(m_editor->context(), selection.location)) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NativeTemplatePane::load(const TemplateContent& content) {
    m_loading = true;
    m_editor->context().loadRTF(content.richBody, content.annotationsData, content.body);
    m_loading = false;
}

void NativeTemplatePane::onStorageEdited() {
    if (m_loading || m_editor->context().isLoading())
        return;
    emit edited(m_editor->view().storage().string());
    if (m_exportTimer)
        m_scheduler.cancel(m_exportTimer);
    const QPointer<NativeTemplatePane> self(this);
    m_exportTimer = m_scheduler.postAfter(exportDelay, [self] {
        if (!self)
            return;
        self->m_exportTimer = 0;
        emit self->exportDue();
    });
}

TemplateContent NativeTemplatePane::exported(const TemplateContent& stored) const {
    TemplateContent out = stored;
    const TextStorage& storage = m_editor->view().storage();
    out.body = storage.string();
    if (out.body.isEmpty()) {
        out.richBody.reset();
        out.annotationsData.reset();
        return out;
    }
    if (auto rich = m_editor->context().exportRichTextData())
        out.richBody = std::move(rich);
    const DocumentAnnotations annotations = DocumentAnnotations::extract(storage.attributedText());
    if (annotations.isEmpty()) {
        out.annotationsData.reset();
    } else if (auto encoded = annotations.encoded()) {
        out.annotationsData = std::move(encoded);
    }
    return out;
}

} // namespace penwick
