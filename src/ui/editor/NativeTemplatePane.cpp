#include "ui/editor/NativeTemplatePane.h"

#include "editor/core/DocumentAnnotations.h"
#include "editor/core/EditorContext.h"
#include "editor/core/EditorServices.h"
#include "editor/features/SearchReplaceBarModel.h"
#include "editor/view/SearchReplaceBar.h"
#include "kit/KeyboardFocus.h"
#include "platform/text/PlainText.h"
#include "ui/editor/FormattingToolbar.h"
#include "ui/editor/InlineImage.h"
#include "ui/editor/PIIDetectionPanel.h"
#include "ui/editor/ReturnKeyHandling.h"

#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMimeDatabase>
#include <QToolButton>

#include <QPointer>
#include <QVBoxLayout>

namespace penwick {

namespace {

EditorExtensionList paneExtensions(const EditorCollaborators& collaborators,
                                   const std::shared_ptr<PIIDetectionExtension>& detection) {
    EditorExtensionList extensions =
        EditorAssembly::presetExtensions(collaborators, EditorViewAssembly::Preset::full);
    if (detection)
        extensions.append(detection);
    return extensions;
}

} // namespace

NativeTemplatePane::NativeTemplatePane(const EditorCollaborators& collaborators, QWidget* parent,
                                       std::optional<PIIDetectionExtension::Options> personalData)
    : QWidget(parent), m_scheduler(collaborators.scheduler),
      m_piiDetection(personalData ? std::make_shared<PIIDetectionExtension>(collaborators.scheduler,
                                                                            *personalData)
                                  : nullptr),
      m_editor(std::make_unique<EditorViewAssembly>(
          collaborators, paneExtensions(collaborators, m_piiDetection), this)) {
    setObjectName(QStringLiteral("editor_native_pane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The formatting row, a divider, the find bar while search is open, then the text.
    m_toolbar = new FormattingToolbarView(m_editor->context(), this);
    m_insertImage = new QToolButton(this);
    m_insertImage->setObjectName(QStringLiteral("editor_button_insertImage"));
    m_insertImage->setText(QStringLiteral("Insert Image…"));
    m_insertImage->setToolTip(QStringLiteral("Insert an image of up to 500 KB"));
    m_insertImage->setAutoRaise(true);
    m_insertImage->setFocusPolicy(Qt::NoFocus);
    connect(m_insertImage, &QToolButton::clicked, this, [this] { pickImage(); });
    m_toolbar->addTrailingWidget(m_insertImage);
    // A click on the row would otherwise hand the keyboard to the first ancestor that takes
    // focus on a click (the editor overlay), and the next keys would miss the text: the row
    // passes such focus on to the text.
    m_toolbar->setFocusPolicy(Qt::ClickFocus);
    m_toolbar->setFocusProxy(&m_editor->view());
    // Tab goes from the fields above straight to the text, and on to the formatting after it.
    KeyboardFocus::setTabOrderLast(*m_toolbar);
    column->addWidget(m_toolbar);
    auto* divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("editor_toolbarDivider"));
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, QColor(0xE5, 0xE5, 0xEA));
    divider->setPalette(dividerPalette);
    column->addWidget(divider);
    m_searchModel = std::make_unique<SearchReplaceBarModel>(m_editor->context());
    m_searchBar = new SearchReplaceBar(*m_searchModel, &m_editor->view(), this);
    column->addWidget(m_searchBar);
    if (m_piiDetection) {
        // Replace All works on the findings the strip shows; the detector scans the text again
        // after the replacement and the strip follows.
        m_piiPanel = new PIIDetectionPanel(
            [this] {
                if (m_piiPanel)
                    PIIDetectionPanel::replaceAll(m_editor->context(), m_piiPanel->entities());
            },
            this);
        auto* strip = new QWidget(this);
        auto* stripLayout = new QVBoxLayout(strip);
        stripLayout->setContentsMargins(12, 6, 12, 0);
        stripLayout->addWidget(m_piiPanel);
        strip->setVisible(false);
        m_piiDetection->onPIIUpdate =
            [panel = QPointer<PIIDetectionPanel>(m_piiPanel),
             strip = QPointer<QWidget>(strip)](const QList<PIIEntity>& found) {
                if (!panel || !strip)
                    return;
                panel->setEntities(found);
                strip->setVisible(!found.isEmpty());
            };
        column->addWidget(strip);
    }
    column->addWidget(&m_editor->view(), 1);
    m_editor->view().setObjectName(QStringLiteral("editor_textView"));
    m_editor->view().setFrameShape(QFrame::NoFrame);
    // Return in lists and blocks is decided before the view inserts a line break.
    m_editor->view().installEventFilter(this);
    // Drops reach a text view through its viewport.
    m_editor->view().viewport()->installEventFilter(this);
    chooseImageFile = [this]() -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(
            this, QStringLiteral("Insert Image"), QString(),
            QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"));
        if (path.isEmpty())
            return std::nullopt;
        return path;
    };
    // Images the editor refuses on paste or drop are told as the pane's own refusals are.
    m_editor->showImageWarning = [this](const QString& title, const QString& message) {
        emit imageRefused(title, message);
    };
    connect(&m_editor->view().storage(), &TextStorage::edited, this,
            [this](TextStorage::EditMask, TextRange, qsizetype) { onStorageEdited(); });
}

NativeTemplatePane::~NativeTemplatePane() {
    if (m_exportTimer)
        m_scheduler.cancel(m_exportTimer);
    // The view is this widget's child: the assembly lets go of it before Qt deletes it.
    m_editor->view().removeEventFilter(this);
    m_editor->view().viewport()->removeEventFilter(this);
    if (m_piiDetection)
        m_piiDetection->onPIIUpdate = nullptr;
    // The bar and its model reach the context, which goes with the assembly.
    delete m_searchBar;
    delete m_toolbar;
    m_searchModel.reset();
    m_editor.reset();
}

bool NativeTemplatePane::eventFilter(QObject* watched, QEvent* event) {
    if (m_editor && watched == m_editor->view().viewport() && m_editor->context().isEditable()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (droppedImageFiles(drag->mimeData()).isEmpty())
                break;
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        case QEvent::Drop:
            if (dropImageFiles(*static_cast<QDropEvent*>(event)))
                return true;
            break;
        default:
            break;
        }
    }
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
    m_edited = false;
    m_editor->context().loadRTF(content.richBody, content.annotationsData, content.body);
    m_loading = false;
}

void NativeTemplatePane::onStorageEdited() {
    if (m_loading || m_editor->context().isLoading())
        return;
    m_edited = true;
    emit edited(PlainText::of(m_editor->view().storage().attributedText()));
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

QStringList NativeTemplatePane::droppedImageFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    const QMimeDatabase types;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        // By name or by content: a text file named ".png" is taken here and refused with a
        // message rather than pasted as text.
        const bool byName = types.mimeTypeForFile(path, QMimeDatabase::MatchExtension)
                                .name()
                                .startsWith(QLatin1String("image/"));
        const bool byContent = types.mimeTypeForFile(path, QMimeDatabase::MatchContent)
                                   .name()
                                   .startsWith(QLatin1String("image/"));
        if (byName || byContent)
            files.append(path);
    }
    return files;
}

bool NativeTemplatePane::dropImageFiles(QDropEvent& event) {
    const QStringList files = droppedImageFiles(event.mimeData());
    if (files.isEmpty())
        return false;
    event.setDropAction(Qt::CopyAction);
    event.accept();
    WickTextView& view = m_editor->view();
    const qsizetype point = view.cursorForPosition(event.position().toPoint()).position();
    view.storage().setSelectedRange({point, 0});
    for (const QString& path : files)
        insertImageFile(path);
    return true;
}

void NativeTemplatePane::pickImage() {
    if (!chooseImageFile || !m_editor->context().isEditable())
        return;
    if (const auto path = chooseImageFile())
        insertImageFile(*path);
}

bool NativeTemplatePane::insertImageFile(const QString& path) {
    const InlineImageCheck checked = InlineImages::checkFile(path);
    if (!checked.image) {
        emit imageRefused(checked.refusal->title, checked.refusal->message);
        return false;
    }
    ImageInsertion* images = m_editor->context().imageExtension();
    const QImage image = QImage::fromData(checked.image->data);
    if (!images || image.isNull()) {
        emit imageRefused(QStringLiteral("Image not inserted"),
                          QStringLiteral("This image could not be decoded."));
        return false;
    }
    return images->insertImage(image, m_editor->context());
}

TemplateContent NativeTemplatePane::exported(const TemplateContent& stored) const {
    TemplateContent out = stored;
    const TextStorage& storage = m_editor->view().storage();
    out.body = PlainText::of(storage.attributedText());
    if (m_edited) {
        out.richBodyJSON.reset();
        out.richBodyHTML.reset();
        out.richBodyOriginal.reset();
    }
    // Emptiness is the document's, not the plain form's: an image alone shows no text.
    if (storage.string().isEmpty()) {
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
