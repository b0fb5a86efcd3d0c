#include "ui/styles/StyleEditorView.h"

#include "editor/view/EditorViewAssembly.h"
#include "kit/DesignTokens.h"
#include "kit/PWButtons.h"
#include "model/StyleSample.h"
#include "ui/styles/StyleEditorModel.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace penwick {

namespace {

class Sheet final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        painter.fillPath(shape, Tokens::white());
        painter.setPen(QPen(Tokens::divider(), 1));
        painter.drawPath(shape);
    }
};

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* item = new QLabel(text, parent);
    item->setTextFormat(Qt::PlainText);
    item->setFont(font);
    QPalette palette = item->palette();
    palette.setColor(QPalette::WindowText, color);
    item->setPalette(palette);
    return item;
}

} // namespace

StyleEditorView::StyleEditorView(StyleEditorModel* model, QWidget* host,
                                 std::shared_ptr<const EditorCollaborators> editors)
    : QWidget(host), m_model(model), m_editors(std::move(editors)) {
    m_model->setParent(this);
    setObjectName(QStringLiteral("style_editor_modal"));
    setFocusPolicy(Qt::StrongFocus);
    host->installEventFilter(this);
    setGeometry(host->rect());

    m_sheet = new Sheet(this);
    auto* column = new QVBoxLayout(m_sheet);
    column->setContentsMargins(28, 24, 28, 20);
    column->setSpacing(10);

    auto* top = new QHBoxLayout;
    m_name = new QLineEdit(m_model->nameDraft(), m_sheet);
    m_name->setObjectName(QStringLiteral("style_editor_name"));
    m_name->setAccessibleName(tr("Style name"));
    m_name->setPlaceholderText(tr("Untitled"));
    m_name->setFont(Tokens::font(20, QFont::Bold));
    m_name->setFrame(false);
    connect(m_name, &QLineEdit::textEdited, m_model, &StyleEditorModel::setNameDraft);
    connect(m_name, &QLineEdit::editingFinished, m_model, &StyleEditorModel::commitName);
    top->addWidget(m_name, 1);
    auto* done = new PWButton(
        tr("Done"), PWButtonStyle::primary, false,
        [model = QPointer<StyleEditorModel>(m_model)] {
            if (model)
                model->close();
        },
        PWButton::defaultStyle(), m_sheet);
    done->setObjectName(QStringLiteral("style_editor_done"));
    top->addWidget(done, 0, Qt::AlignTop);
    column->addLayout(top);

    m_count = label(QString(), Tokens::font(12, QFont::Medium), Tokens::textSecondary(), m_sheet);
    m_pill =
        label(QString(), Tokens::font(11, QFont::DemiBold, -0.1), Tokens::textSecondary(), m_sheet);
    m_pill->setObjectName(QStringLiteral("style_editor_count_pill"));
    m_pill->setStyleSheet(QStringLiteral(
        "#style_editor_count_pill{background:#F2F3F5;border-radius:10px;padding:4px 9px;}"));
    auto* counts = new QHBoxLayout;
    counts->addWidget(m_count);
    counts->addWidget(m_pill);
    counts->addStretch(1);
    column->addLayout(counts);
    m_failure = label(QString(), Tokens::font(12), QColor(0xD9, 0x30, 0x25), m_sheet);
    m_failure->setWordWrap(true);
    column->addWidget(m_failure);

    auto* scroll = new QScrollArea(m_sheet);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_samples = new QWidget;
    // The sheet is white under the samples too, whatever the desktop style paints.
    QPalette sheetPalette = m_samples->palette();
    sheetPalette.setColor(QPalette::Window, Tokens::white());
    m_samples->setPalette(sheetPalette);
    m_samples->setAutoFillBackground(true);
    m_sampleRows = new QVBoxLayout(m_samples);
    m_sampleRows->setContentsMargins(0, 0, 8, 0);
    m_sampleRows->setSpacing(12);
    scroll->setWidget(m_samples);
    column->addWidget(scroll, 1);

    m_addSample = new QPushButton(QStringLiteral("+  ") + tr("Add sample"), m_sheet);
    m_addSample->setObjectName(QStringLiteral("style_editor_add_sample_button"));
    m_addSample->setCursor(Qt::PointingHandCursor);
    m_addSample->setFont(Tokens::font(13, QFont::DemiBold));
    m_addSample->setStyleSheet(
        QStringLiteral("QPushButton{background:#F2F3F5;color:#1A1A1A;border:1px solid #E5E5EA;"
                       "border-radius:19px;padding:11px 18px;}"));
    connect(m_addSample, &QPushButton::clicked, m_model, &StyleEditorModel::requestMoreSamples);
    column->addWidget(m_addSample);
    m_limit = label(tr("Reached the limit of %1 samples.").arg(StyleEditorModel::SampleLimit),
                    Tokens::font(12), Tokens::textSecondary(), m_sheet);
    m_limit->setObjectName(QStringLiteral("style_editor_sample_limit"));
    m_limit->setAlignment(Qt::AlignHCenter);
    m_limit->setContentsMargins(0, 12, 0, 12);
    column->addWidget(m_limit);

    connect(m_model, &StyleEditorModel::changed, this, &StyleEditorView::refresh);
    connect(m_model, &StyleEditorModel::closeRequested, this, [this] {
        hide();
        deleteLater();
    });
    refresh();
    show();
    raise();
    setFocus();
}

StyleEditorView::~StyleEditorView() {
    // The panes' editors go before the rows that hold their views.
    m_panes.clear();
}

WickTextView* StyleEditorView::samplePane(int index) const {
    if (index < 0 || std::size_t(index) >= m_panes.size()) {
        return nullptr;
    }
    return &m_panes[std::size_t(index)]->view();
}

void StyleEditorView::refresh() {
    if (!m_name->hasFocus() && m_name->text() != m_model->nameDraft()) {
        m_name->setText(m_model->nameDraft());
    }
    if (m_model->sampleToDelete() && !m_asking) {
        // Queued: the alert runs its own loop, and the row holding the button may be rebuilt.
        QTimer::singleShot(0, this, &StyleEditorView::askToDeleteSample);
    }
    m_count->setText(m_model->sampleCountText());
    m_pill->setText(m_model->sampleLimitText());
    m_addSample->setVisible(m_model->canAddSamples());
    m_limit->setVisible(!m_model->canAddSamples());
    m_failure->setText(m_model->failure().value_or(QString()));
    m_failure->setVisible(m_model->failure().has_value());
    const QStringList texts = m_model->sampleTexts();
    const auto samples = m_model->samples();
    // Editable panes are rebuilt only when the samples themselves change, never for an edit
    // typed into one of them.
    if (m_sampleRows->count() > 0 && samples == m_shownSamples &&
        (m_editors || texts == m_shownTexts)) {
        return;
    }
    m_shownTexts = texts;
    m_shownSamples = samples;
    m_panes.clear();
    while (QLayoutItem* item = m_sampleRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < texts.size(); ++i) {
        auto* pane = new QWidget(m_samples);
        pane->setObjectName(QStringLiteral("style_editor_sample_%1").arg(i + 1));
        auto* paneColumn = new QVBoxLayout(pane);
        paneColumn->setContentsMargins(0, 0, 0, 0);
        auto* header = new QHBoxLayout;
        header->addWidget(label(tr("Sample %1").arg(i + 1), Tokens::font(12, QFont::DemiBold),
                                Tokens::textSecondary(), pane));
        header->addStretch(1);
        auto* remove = new PWButton(
            tr("Delete"), PWButtonStyle::secondary, false,
            [model = QPointer<StyleEditorModel>(m_model), i] {
                if (model)
                    model->requestDeleteSample(i);
            },
            PWButton::defaultStyle(), pane);
        remove->setObjectName(QStringLiteral("style_editor_sample_%1_delete").arg(i + 1));
        header->addWidget(remove);
        paneColumn->addLayout(header);
        if (m_editors) {
            paneColumn->addWidget(makePane(samples[std::size_t(i)], i, pane));
        } else {
            auto* body = label(texts[i], Tokens::font(13), Tokens::textSecondaryDark(), pane);
            body->setWordWrap(true);
            body->setTextInteractionFlags(Qt::TextSelectableByMouse);
            body->setAccessibleName(tr("Sample %1 text").arg(i + 1));
            paneColumn->addWidget(body);
        }
        m_sampleRows->addWidget(pane);
    }
    m_sampleRows->addStretch(1);
}

QWidget* StyleEditorView::makePane(const std::shared_ptr<StyleSample>& sample, int index,
                                   QWidget* parent) {
    auto assembly = std::make_unique<EditorViewAssembly>(
        *m_editors, EditorViewAssembly::Preset::standard, parent);
    EditorContext& context = assembly->context();
    context.setTextViewBackgroundColor(Tokens::white());
    context.setTextViewAccessibilityIdentifier(
        QStringLiteral("style_editor_sample_%1_editor").arg(index + 1));
    context.setTextViewAccessibilityLabel(tr("Sample %1 text").arg(index + 1));
    context.configureTextView();
    WickTextView& view = assembly->view();
    view.setObjectName(QStringLiteral("style_editor_sample_%1_editor").arg(index + 1));
    view.setFrameShape(QFrame::NoFrame);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, Tokens::white());
    view.setPalette(palette);
    const QByteArray body = sample->bodyData();
    context.loadRTF(body.isEmpty() ? std::nullopt : std::optional<QByteArray>(body), std::nullopt,
                    sample->attributedText().string());
    // Grown to its text: the sheet scrolls, not the pane.
    QTextEdit* edit = &view;
    auto grow = [edit] {
        const int height = int(std::ceil(edit->document()->size().height())) +
                           edit->contentsMargins().top() + edit->contentsMargins().bottom();
        edit->setFixedHeight(std::max(height, edit->fontMetrics().lineSpacing() + 8));
    };
    connect(edit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
            edit, grow);
    grow();
    EditorContext* contextPointer = &context;
    connect(edit, &QTextEdit::textChanged, this, [this, contextPointer, sample] {
        if (contextPointer->isLoading()) {
            return;
        }
        m_model->sampleEdited(
            sample, contextPointer->attributedStringSnapshot().value_or(AttributedText()));
    });
    m_panes.push_back(std::move(assembly));
    return edit;
}

void StyleEditorView::askToDeleteSample() {
    if (!m_model->sampleToDelete() || m_asking) {
        return;
    }
    m_asking = true;
    QMessageBox box(QMessageBox::Warning, tr("Delete sample?"),
                    tr("This sample will be removed from the style."), QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("style_editor_delete_sample_confirmation"));
    box.setTextFormat(Qt::PlainText);
    // Return keeps the sample: the safe answer is the default.
    box.setDefaultButton(box.addButton(tr("Cancel"), QMessageBox::RejectRole));
    QPushButton* remove = box.addButton(tr("Delete"), QMessageBox::DestructiveRole);
    box.exec();
    m_asking = false;
    if (box.clickedButton() == static_cast<QAbstractButton*>(remove)) {
        m_model->confirmDeleteSample();
    } else {
        m_model->cancelDeleteSample();
    }
}

bool StyleEditorView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void StyleEditorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int width = std::min(720, this->width() - 80);
    m_sheet->setGeometry((this->width() - width) / 2, 48, width,
                         std::max(200, this->height() - 96));
}

void StyleEditorView::mousePressEvent(QMouseEvent* event) {
    // A click on the backdrop, outside the sheet, closes the editor.
    if (event->button() == Qt::LeftButton && !m_sheet->geometry().contains(event->pos())) {
        event->accept();
        m_model->close();
        return;
    }
    QWidget::mousePressEvent(event);
}

void StyleEditorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 64));
}

void StyleEditorView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        m_model->close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace penwick
