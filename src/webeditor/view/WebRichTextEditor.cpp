#include "webeditor/view/WebRichTextEditor.h"

#include "kit/KeyboardFocus.h"
#include "logging/Log.h"
#include "webeditor/core/EditorPage.h"
#include "webeditor/core/WebEditorCoordinatorRef.h"
#include "webeditor/core/WebEditorHost.h"
#include "webeditor/core/WebEditorState.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace penwick {

WebRichTextEditor::WebRichTextEditor(WebEditorHost& host, WebEditorState& webEditorState,
                                     EditorState* editorState,
                                     WebEditorCoordinatorRef* coordinatorRef,
                                     WebEditorCollaborators collaborators, QWidget* parent)
    : QWidget(parent), m_host(&host), m_state(&webEditorState),
      m_coordinator(std::make_unique<WebRichTextEditorCoordinator>(
          host, webEditorState, editorState, std::move(collaborators))) {
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    EditorPage* page = host.acquire(m_coordinator.get());
    m_page = page;
    if (coordinatorRef) {
        coordinatorRef->setCoordinator(m_coordinator.get());
    }
    if (m_page && m_page->view()) {
        // The one view of the process moves here from wherever it was. It draws through a
        // texture that the window composes when it flushes; a graphics effect on any container
        // above it renders that subtree off screen without the texture, and the page then shows
        // blank (see showEvent).
        QWidget* view = m_page->view();
        view->setParent(nullptr); // it may still sit in an earlier editor's container
        layout->addWidget(view);
        view->show();
        setFocusProxy(view);
        // Tab into the view gives the page the keyboard but not its text: the caret goes into
        // the editor, as a click in it puts it there.
        connect(qApp, &QApplication::focusChanged, this,
                [this, view = QPointer<QWidget>(view)](QWidget* old, QWidget* now) {
                    const auto inside = [&view](QWidget* w) {
                        return w && view && (w == view || view->isAncestorOf(w));
                    };
                    if (inside(now) && !inside(old) && KeyboardFocus::keyboardInUse())
                        m_coordinator->focus();
                });
    }

    m_overlay = new QWidget(this);
    m_overlay->setAutoFillBackground(true);
    m_overlay->setPalette(white);
    auto* overlayLayout = new QVBoxLayout(m_overlay);
    overlayLayout->setAlignment(Qt::AlignCenter);
    m_loading = new QLabel(QStringLiteral("Loading editor…"), m_overlay);
    m_loading->setObjectName(QStringLiteral("editor_loading"));
    m_loading->setAlignment(Qt::AlignCenter);
    m_loading->setStyleSheet(QStringLiteral("color: #9CA0A8; font-size: 13px;"));
    overlayLayout->addWidget(m_loading);

    m_error = new QWidget(m_overlay);
    m_error->setObjectName(QStringLiteral("editor_error"));
    auto* errorLayout = new QVBoxLayout(m_error);
    errorLayout->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(QStringLiteral("⚠  Editor failed to load"), m_error);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: #1D1D1F; font-size: 14px; font-weight: 600;"));
    m_errorMessage = new QLabel(m_error);
    m_errorMessage->setAlignment(Qt::AlignCenter);
    m_errorMessage->setWordWrap(true);
    m_errorMessage->setStyleSheet(QStringLiteral("color: #6B6F76; font-size: 12px;"));
    m_retry = new QPushButton(QStringLiteral("Retry"), m_error);
    m_retry->setObjectName(QStringLiteral("editor_error_retry"));
    m_native = new QPushButton(QStringLiteral("Use the standard editor"), m_error);
    m_native->setObjectName(QStringLiteral("editor_error_native"));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(m_retry);
    buttons->addWidget(m_native);
    buttons->addStretch();
    errorLayout->addWidget(title);
    errorLayout->addWidget(m_errorMessage);
    errorLayout->addLayout(buttons);
    overlayLayout->addWidget(m_error);

    // The page's widget takes every key and answers the screen's nothing: Escape is caught on
    // its way there. The engine replaces that widget as it likes, so the watch is on the
    // application, for widgets inside this editor.
    qApp->installEventFilter(this);

    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_host) {
            m_host->retry();
        }
    });
    connect(m_native, &QPushButton::clicked, this, &WebRichTextEditor::nativeEditorRequested);
    connect(&webEditorState, &WebEditorState::isReadyChanged, this,
            &WebRichTextEditor::refreshOverlay);
    connect(&webEditorState, &WebEditorState::failedToLoadChanged, this,
            &WebRichTextEditor::refreshOverlay);
    connect(&webEditorState, &WebEditorState::isLoadingContentChanged, this,
            &WebRichTextEditor::refreshOverlay);
    connect(&webEditorState, &WebEditorState::loadErrorMessageChanged, this,
            &WebRichTextEditor::refreshOverlay);
    refreshOverlay();
}

WebRichTextEditor::~WebRichTextEditor() {
    m_coordinator->detach();
    // The view belongs to the page, not to this container: hand it back before children go.
    if (m_page && m_page->view() && m_page->view()->parentWidget() == this) {
        m_page->takeView();
    }
}

namespace {

// The filter watches the whole application, so it sees the web engine's own objects too (a
// request job's parent, its scene items). Those are built without RTTI, and the sanitizer's type
// check, which reads the vtable's type information, reports every call on them although they are
// sound. The cast needs no RTTI: the widget flag and a static cast, as qobject_cast does.
__attribute__((no_sanitize("vptr"))) QWidget* asWidget(QObject* object) {
    return object && object->isWidgetType() ? static_cast<QWidget*>(object) : nullptr;
}

} // namespace

bool WebRichTextEditor::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Every other event passes without a look at its receiver.
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::InputMethod &&
        type != QEvent::ShortcutOverride) {
        return QWidget::eventFilter(watched, event);
    }
    QWidget* widget = asWidget(watched);
    if (m_takesNoTyping && widget && isAncestorOf(widget) &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
         event->type() == QEvent::InputMethod) &&
        !(event->type() != QEvent::InputMethod &&
          static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)) {
        return true;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier || !widget ||
        !isAncestorOf(widget)) {
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Claimed here, so the key is delivered as a key press rather than as a shortcut.
        event->accept();
        return true;
    }
    emit escapePressed();
    return true;
}

void WebRichTextEditor::update(const TemplateContent& content, bool isEditable) {
    m_coordinator->update(content, isEditable);
}

void WebRichTextEditor::focusEditor() {
    setFocus(Qt::OtherFocusReason);
    m_coordinator->focus();
}

void WebRichTextEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
}

void WebRichTextEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
        if (above->graphicsEffect()) {
            Log::warning(Log::Category::editor,
                         QStringLiteral("Web editor placed under a graphics effect; its page "
                                        "will not show on screen"),
                         {{QStringLiteral("container"), above->objectName()}});
            break;
        }
    }
}

void WebRichTextEditor::refreshOverlay() {
    if (!m_state) {
        return;
    }
    const bool failed = m_state->failedToLoad();
    const bool loading = (!m_state->isReady() || m_state->isLoadingContent()) && !failed;
    m_loading->setText(m_state->isReady() ? QStringLiteral("Loading template…")
                                          : QStringLiteral("Loading editor…"));
    m_loading->setVisible(loading);
    // The page looks empty until its content is in: no typing may land in it meanwhile.
    m_takesNoTyping = loading;
    m_error->setVisible(failed);
    m_errorMessage->setText(m_state->loadErrorMessage().value_or(QString()));
    m_overlay->setVisible(loading || failed);
    if (m_overlay->isVisible()) {
        m_overlay->setGeometry(rect());
        m_overlay->raise();
    }
}

} // namespace penwick
