#include "ui/editor/TemplateEditorView.h"

#include "kit/FocusScope.h"
#include "kit/KeyboardFocus.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "templates/TemplateStore.h"

#include "editor/core/EditorContext.h"
#include "editor/extensions/LinkExtension.h"
#include "editor/features/LinkPopoverModel.h"
#include "editor/view/LinkPopoverView.h"
#include "editor/view/WickTextView.h"
#include "logging/Log.h"
#include "ui/editor/InlineImage.h"
#include "ui/editor/NativeTemplatePane.h"
#include "webeditor/core/WebEditorCoordinatorRef.h"
#include "webeditor/core/WebEditorState.h"
#include "webeditor/view/EditorFooterBar.h"
#include "webeditor/view/EditorHeaderView.h"
#include "webeditor/view/WebEditorAssembly.h"
#include "webeditor/view/WebEditorToolbar.h"
#include "webeditor/view/WebRichTextEditor.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace penwick {

TemplateEditorView::TemplateEditorView(std::unique_ptr<TemplateEditorModel> model,
                                       const EditorCollaborators& collaborators, QWidget* parent,
                                       WebEditorHost* webHost)
    : QWidget(parent), m_model(std::move(model)), m_collaborators(collaborators) {
    setObjectName(QStringLiteral("editor_backdrop"));
    setAccessibleName(QStringLiteral("Template editor"));
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(parent ? parent->rect() : QRect(QPoint(), windowSize));
    if (parent)
        parent->installEventFilter(this);

    m_window = new QFrame(this);
    m_window->setObjectName(QStringLiteral("editor_window"));
    m_window->setFixedSize(windowSize);
    m_window->setStyleSheet(QStringLiteral(
        "#editor_window { background: white; border: 1px solid #E5E5EA; border-radius: 14px; }"
        "#editor_card { background: white; border: 1px solid #E5E5EA; border-radius: 10px; }"));
    // The web view draws through a texture that a graphics effect on an ancestor never picks up
    // (the page stays blank on screen): over the web engine the backdrop paints the shadow.
    if (!webHost) {
        auto* shadow = new QGraphicsDropShadowEffect(m_window);
        shadow->setBlurRadius(32);
        shadow->setOffset(0, 8);
        shadow->setColor(QColor(0, 0, 0, 38));
        m_window->setGraphicsEffect(shadow);
    }

    auto* column = new QVBoxLayout(m_window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new EditorHeaderView(m_model->header(), m_window);
    column->addWidget(m_header);

    auto* cardArea = new QWidget(m_window);
    auto* cardLayout = new QVBoxLayout(cardArea);
    cardLayout->setContentsMargins(20, 10, 20, 10);
    m_card = new QFrame(cardArea);
    m_card->setObjectName(QStringLiteral("editor_card"));
    auto* cardColumn = new QVBoxLayout(m_card);
    cardColumn->setContentsMargins(6, 6, 6, 6);
    cardLayout->addWidget(m_card);
    column->addWidget(cardArea, 1);

    m_footer = new EditorFooterBar(m_model->state(), m_window);
    m_footer->setLibraryNotKept(
        m_model->store().modelContext().container().configuration().isStoredInMemoryOnly);
    column->addWidget(m_footer);

    if (webHost)
        buildWeb(*webHost);
    else
        buildNative();
    connect(m_model.get(), &TemplateEditorModel::showDismissConfirmationChanged, this, [this] {
        if (m_model->showDismissConfirmation())
            showConfirmation();
        else if (m_confirmation)
            m_confirmation->close();
    });

    // A new template's body takes the keyboard once the editor is on screen, unless the user
    // has put it in one of the editor's fields meanwhile (a click in the name field and typing
    // at once would go on in the body).
    if (m_model->mode().isCreate())
        QTimer::singleShot(100, this, [this] {
            const auto* field = qobject_cast<const QLineEdit*>(QApplication::focusWidget());
            if (field && isAncestorOf(field))
                return;
            focusEditor();
        });
    resizeEvent(nullptr);
    raise();
    show();
}

void TemplateEditorView::buildNative() {
    // The engine and the model: load once, report every edit, export for the saves.
    m_pane = new NativeTemplatePane(m_collaborators, m_card);
    m_card->layout()->addWidget(m_pane);
    m_pane->load(m_model->content());
    m_model->setBodyExporter(
        [pane = QPointer<NativeTemplatePane>(m_pane)](const TemplateContent& stored) {
            return pane ? pane->exported(stored) : stored;
        });
    connect(m_pane, &NativeTemplatePane::edited, this, [this](const QString& text) {
        TemplateContent content = m_model->content();
        content.body = text;
        m_model->bodyEdited(content);
    });
    connect(m_pane, &NativeTemplatePane::exportDue, this,
            [this] { m_model->bodyExported(m_pane->exported(m_model->content())); });
    connect(m_pane, &NativeTemplatePane::imageRefused, this, &TemplateEditorView::showImageWarning);
}

void TemplateEditorView::buildWeb(WebEditorHost& host) {
    m_webState = std::make_unique<WebEditorState>();
    m_webRef = std::make_unique<WebEditorCoordinatorRef>();
    WebEditorCoordinatorRef* ref = m_webRef.get();
    WebEditorToolbar::Callbacks callbacks;
    callbacks.onCommand = [ref](const QString& command) {
        if (auto* coordinator = ref->coordinator())
            coordinator->exec(command);
    };
    callbacks.onUndo = [ref] {
        if (auto* coordinator = ref->coordinator())
            coordinator->undo();
    };
    callbacks.onRedo = [ref] {
        if (auto* coordinator = ref->coordinator())
            coordinator->redo();
    };
    callbacks.onPickImage = [this] { pickWebImage(); };
    chooseWebImageFile = [this]() -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(
            this, QStringLiteral("Insert Image"), QString(),
            QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"));
        if (path.isEmpty())
            return std::nullopt;
        return path;
    };
    m_webToolbar = new WebEditorToolbar(*m_webState, callbacks, false, m_card);
    // Tab goes from the fields above straight to the text, and on to the formatting after it.
    KeyboardFocus::setTabOrderLast(*m_webToolbar);
    m_card->layout()->addWidget(m_webToolbar);
    // The codec is shared with the editor's collaborators, which this view keeps.
    WebEditorCollaborators web = WebEditorAssembly::makeCollaborators(
        m_collaborators.scheduler, *m_collaborators.codec, nullptr);
    web.showImageRefusal = [self = QPointer<TemplateEditorView>(this)](const QString& title,
                                                                       const QString& message) {
        if (self)
            self->showImageWarning(title, message);
    };
    m_web =
        new WebRichTextEditor(host, *m_webState, &m_model->state(), ref, std::move(web), m_card);
    m_card->layout()->addWidget(m_web);
    m_web->update(m_model->content(), true);

    WebRichTextEditorCoordinator& coordinator = m_web->coordinator();
    m_model->setBodyExporter(
        [web = QPointer<WebRichTextEditor>(m_web)](const TemplateContent& stored) {
            if (!web)
                return stored;
            web->coordinator().flushPendingRTF();
            return web->coordinator().content();
        });
    connect(&coordinator, &WebRichTextEditorCoordinator::textChanged, this,
            [this] { m_model->bodyEdited(m_web->coordinator().content()); });
    connect(&coordinator, &WebRichTextEditorCoordinator::richBodyRegenerated, this,
            [this] { m_model->bodyExported(m_web->coordinator().content()); });
    connect(m_web, &WebRichTextEditor::nativeEditorRequested, this,
            &TemplateEditorView::useNativeEngine, Qt::QueuedConnection);
    connect(m_web, &WebRichTextEditor::escapePressed, m_model.get(),
            &TemplateEditorModel::attemptDismiss);

    // The page asks for a link over its selection; the same entry as the native editor's answers.
    m_webLinkModel = std::make_unique<LinkPopoverModel>();
    connect(m_webState.get(), &WebEditorState::pendingLinkRequestChanged, this, [this] {
        if (m_webState->pendingLinkRequest())
            showWebLinkEntry();
    });
    connect(m_webLinkModel.get(), &LinkPopoverModel::insertRequested, this,
            &TemplateEditorView::insertWebLink);
    connect(m_webLinkModel.get(), &LinkPopoverModel::dismissRequested, this,
            &TemplateEditorView::closeWebLinkEntry);
}

void TemplateEditorView::showWebLinkEntry() {
    const auto request = m_webState->pendingLinkRequest();
    if (!request || !m_web)
        return;
    if (!m_webLinkEntry)
        m_webLinkEntry = new LinkPopoverView(*m_webLinkModel, this);
    m_webLinkModel->reset(QString(), request->text);
    // The page's selection has no place on this side: the entry opens at a fixed point of the
    // card, as it does wherever the selection cannot be placed.
    const QPoint centre = m_card->mapToGlobal(QPoint(395, 200));
    const int half = LinkPopoverView::PopoverWidth / 2;
    m_webLinkEntry->showAt(QRectF(centre.x() - half, centre.y(), 0, 0));
}

void TemplateEditorView::insertWebLink() {
    const auto request = m_webState->pendingLinkRequest();
    const LinkValidationResult target = LinkExtension::validate(m_webLinkModel->urlText());
    auto* coordinator = m_webRef ? m_webRef->coordinator() : nullptr;
    if (request && target.isValid() && coordinator) {
        coordinator->applyLink(target.url.toString(QUrl::FullyEncoded),
                               m_webLinkModel->displayText(), request->from, request->to);
    }
    closeWebLinkEntry();
}

void TemplateEditorView::closeWebLinkEntry() {
    if (m_webLinkEntry)
        m_webLinkEntry->hide();
    m_webLinkModel->reset(QString(), QString());
    m_webState->setPendingLinkRequest(std::nullopt);
    if (m_web)
        m_web->focusEditor();
}

void TemplateEditorView::useNativeEngine() {
    if (!m_web)
        return;
    Log::info(Log::Category::editor, QStringLiteral("Template editor falls back to the native "
                                                    "editor"));
    m_model->setBodyExporter({});
    if (m_webLinkEntry)
        m_webLinkEntry->hide();
    m_web->coordinator().disconnect(this);
    delete m_web;
    m_web = nullptr;
    delete m_webToolbar;
    m_webToolbar = nullptr;
    buildNative();
    focusEditor();
}

void TemplateEditorView::pickWebImage() {
    const auto path = chooseWebImageFile ? chooseWebImageFile() : std::nullopt;
    if (!path)
        return;
    const InlineImageCheck checked = InlineImages::checkFile(*path);
    if (!checked.image) {
        showImageWarning(checked.refusal->title, checked.refusal->message);
        return;
    }
    if (auto* coordinator = m_webRef ? m_webRef->coordinator() : nullptr)
        coordinator->insertImage(checked.image->dataUrl());
}

TemplateEditorView::~TemplateEditorView() {
    if (m_confirmation)
        delete m_confirmation;
    delete m_webLinkEntry.data();
    if (m_imageWarning)
        delete m_imageWarning;
    // The exporter reaches the pane, which goes with this widget.
    m_model->setBodyExporter({});
}

void TemplateEditorView::focusEditor() {
    if (m_web) {
        m_web->focusEditor();
        return;
    }
    if (!m_pane)
        return;
    WickTextView& view = m_pane->textView();
    if (view.window()) {
        view.activateWindow();
        view.setFocus(Qt::OtherFocusReason);
    }
}

bool TemplateEditorView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void TemplateEditorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 77));
    if (!m_window->graphicsEffect()) {
        // A soft shadow below the editor window, as the drop-shadow effect draws it.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF window = QRectF(m_window->geometry()).translated(0, 8);
        for (int ring = 16; ring > 0; ring -= 2) {
            painter.setBrush(QColor(0, 0, 0, 5));
            painter.drawRoundedRect(window.adjusted(-ring, -ring, ring, ring), 14 + ring,
                                    14 + ring);
        }
    }
}

void TemplateEditorView::resizeEvent(QResizeEvent*) {
    m_window->move(std::max(0, (width() - m_window->width()) / 2),
                   std::max(0, (height() - m_window->height()) / 2));
}

void TemplateEditorView::mousePressEvent(QMouseEvent* event) {
    if (!m_window->geometry().contains(event->position().toPoint()))
        m_model->attemptDismiss();
}

void TemplateEditorView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        m_model->attemptDismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TemplateEditorView::focusNextPrevChild(bool next) {
    // The backdrop covers the library and the sidebar: Tab cycles inside the editor only, or a
    // key pressed next would act on a control hidden under it.
    return cycleFocusWithin(*this, next);
}

void TemplateEditorView::showImageWarning(const QString& title, const QString& message) {
    if (m_imageWarning)
        m_imageWarning->close();
    auto* box = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("editor_imageRefused"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_imageWarning = box;
    box->open();
}

void TemplateEditorView::showConfirmation() {
    if (m_confirmation)
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Unsaved Changes"),
                                QStringLiteral("You have unsaved changes. Would you like to save "
                                               "before closing?"),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("editor_unsavedChanges"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // "&&": a single ampersand would be taken for a mnemonic and vanish from the label.
    auto* save = box->addButton(QStringLiteral("Save && Close"), QMessageBox::AcceptRole);
    save->setObjectName(QStringLiteral("editor_button_saveAndClose"));
    auto* discard = box->addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("editor_button_discardChanges"));
    auto* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("editor_button_cancel"));
    box->setDefaultButton(save);
    box->setEscapeButton(cancel);
    const QPointer<TemplateEditorModel> model(m_model.get());
    connect(box, &QMessageBox::buttonClicked, this,
            [model, save, discard](QAbstractButton* button) {
                if (!model)
                    return;
                // Any button closes the question first; the action may close the editor.
                model->cancelDismiss();
                if (button == save)
                    model->saveAndClose();
                else if (button == discard)
                    model->discardChanges();
            });
    m_confirmation = box;
    box->open();
}

} // namespace penwick
