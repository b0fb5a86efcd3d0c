#include "ui/styles/StyleEditorView.h"

#include "editor/view/EditorViewAssembly.h"
#include "kit/DesignTokens.h"
#include "kit/PWButtons.h"
#include "kit/PWContextMenuPanel.h"
#include "kit/PWIconMenuButtons.h"
#include "kit/PWPopoverMenuRow.h"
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

// A white rounded card with a hairline outline; `radius` and the fill are the caller's.
class RoundedPanel final : public QWidget {
public:
    RoundedPanel(qreal radius, QColor fill, QWidget* parent)
        : QWidget(parent), m_radius(radius), m_fill(fill) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
        painter.fillPath(shape, m_fill);
        painter.setPen(QPen(Tokens::divider(), 1));
        painter.drawPath(shape);
    }

private:
    qreal m_radius;
    QColor m_fill;
};

// A sample's number on a dark 20 × 20 disc.
class NumberBadge final : public QWidget {
public:
    NumberBadge(int number, QWidget* parent) : QWidget(parent), m_number(number) {
        setFixedSize(20, 20);
        setAccessibleName(QString::number(number));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x38, 0x39, 0x3D));
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(Qt::white);
        painter.setFont(Tokens::font(11, QFont::Bold));
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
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

// "STYLE NAME", "SAMPLES".
QLabel* caption(const QString& text, QWidget* parent) {
    return label(text, Tokens::font(10, QFont::Bold, 1.4), Tokens::textSecondary(), parent);
}

const QColor kSampleFill(0xF2, 0xF3, 0xF5);
constexpr QSize kCardSize(720, 640);

} // namespace

StyleEditorView::StyleEditorView(StyleEditorModel* model, QWidget* host,
                                 std::shared_ptr<const EditorCollaborators> editors)
    : QWidget(host), m_model(model), m_editors(std::move(editors)) {
    m_model->setParent(this);
    setObjectName(QStringLiteral("style_editor_backdrop"));
    setFocusPolicy(Qt::StrongFocus);
    host->installEventFilter(this);
    setGeometry(host->rect());

    m_sheet = new RoundedPanel(16, Tokens::white(), this);
    m_sheet->setObjectName(QStringLiteral("style_editor_modal"));
    auto* column = new QVBoxLayout(m_sheet);
    // Inside the outline, and above the rounded corners at the bottom.
    column->setContentsMargins(1, 0, 1, 16);
    column->setSpacing(0);

    // The header bar: the close control on the left, the count against the limit on the right.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(18, 14, 18, 14);
    header->setSpacing(8);
    auto* close = new PWCloseButton(
        [model = QPointer<StyleEditorModel>(m_model)] {
            if (model)
                model->close();
        },
        tr("Close style editor"), QColor(0xEB, 0xEB, 0xED), QColor(0x3C, 0x3C, 0x43),
        PWCloseButton::defaultStyle(), m_sheet);
    close->setObjectName(QStringLiteral("style_editor_button_close"));
    header->addWidget(close);
    header->addStretch(1);
    m_pill =
        label(QString(), Tokens::font(11, QFont::DemiBold, -0.1), Tokens::textSecondary(), m_sheet);
    m_pill->setObjectName(QStringLiteral("style_editor_count_pill"));
    m_pill->setStyleSheet(QStringLiteral(
        "#style_editor_count_pill{background:#F2F3F5;border-radius:10px;padding:4px 9px;}"));
    header->addWidget(m_pill);
    column->addLayout(header);

    auto* scroll = new QScrollArea(m_sheet);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    // The card is white under the samples too, whatever the desktop style paints.
    QPalette sheetPalette = content->palette();
    sheetPalette.setColor(QPalette::Window, Tokens::white());
    content->setPalette(sheetPalette);
    content->setAutoFillBackground(true);
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(28, 4, 28, 24);
    sections->setSpacing(22);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    auto* nameSection = new QVBoxLayout;
    nameSection->setSpacing(8);
    nameSection->addWidget(caption(tr("STYLE NAME"), content));
    m_name = new QLineEdit(m_model->nameDraft(), content);
    m_name->setObjectName(QStringLiteral("style_editor_name_field"));
    m_name->setAccessibleName(tr("Style name"));
    m_name->setPlaceholderText(tr("Untitled style"));
    m_name->setFont(Tokens::font(28, QFont::DemiBold, -0.5));
    m_name->setFrame(false);
    QPalette namePalette = m_name->palette();
    namePalette.setColor(QPalette::Base, Qt::transparent);
    namePalette.setColor(QPalette::Text, QColor(0x1A, 0x1A, 0x1A));
    namePalette.setColor(QPalette::PlaceholderText, QColor(0xAE, 0xAE, 0xB2));
    m_name->setPalette(namePalette);
    connect(m_name, &QLineEdit::textEdited, m_model, &StyleEditorModel::setNameDraft);
    connect(m_name, &QLineEdit::editingFinished, m_model, &StyleEditorModel::commitName);
    nameSection->addWidget(m_name);
    auto* rule = new QWidget(content);
    rule->setFixedHeight(1);
    QPalette rulePalette = rule->palette();
    rulePalette.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    rule->setPalette(rulePalette);
    rule->setAutoFillBackground(true);
    nameSection->addWidget(rule);
    m_failure = label(QString(), Tokens::font(12), QColor(0xD9, 0x30, 0x25), content);
    m_failure->setWordWrap(true);
    nameSection->addWidget(m_failure);
    sections->addLayout(nameSection);

    // The samples: the caption, Add sample (or the limit reached), then one row per sample.
    m_sampleRows = new QVBoxLayout;
    m_sampleRows->setSpacing(14);
    m_sampleRows->addWidget(caption(tr("SAMPLES"), content));
    m_addSample = new QPushButton(QStringLiteral("+  ") + tr("Add sample"), content);
    m_addSample->setObjectName(QStringLiteral("style_editor_add_sample_button"));
    m_addSample->setAccessibleName(tr("Add sample"));
    m_addSample->setCursor(Qt::PointingHandCursor);
    m_addSample->setFont(Tokens::font(13, QFont::DemiBold));
    m_addSample->setStyleSheet(
        QStringLiteral("QPushButton{background:#F2F3F5;color:#1A1A1A;border:1px solid #E5E5EA;"
                       "border-radius:19px;padding:11px 18px;}"));
    connect(m_addSample, &QPushButton::clicked, m_model, &StyleEditorModel::requestMoreSamples);
    m_sampleRows->addWidget(m_addSample);
    m_limit = label(tr("Reached the limit of %1 samples.").arg(StyleEditorModel::SampleLimit),
                    Tokens::font(12), Tokens::textSecondary(), content);
    m_limit->setObjectName(QStringLiteral("style_editor_sample_limit"));
    m_limit->setAlignment(Qt::AlignHCenter);
    m_limit->setContentsMargins(0, 12, 0, 12);
    m_sampleRows->addWidget(m_limit);
    m_fixedRows = m_sampleRows->count();
    sections->addLayout(m_sampleRows);
    sections->addStretch(1);
    m_samples = content;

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
    m_pill->setText(m_model->sampleLimitText());
    m_addSample->setVisible(m_model->canAddSamples());
    m_limit->setVisible(!m_model->canAddSamples());
    m_failure->setText(m_model->failure().value_or(QString()));
    m_failure->setVisible(m_model->failure().has_value());
    const QStringList texts = m_model->sampleTexts();
    const auto samples = m_model->samples();
    // Editable panes are rebuilt only when the samples themselves change, never for an edit
    // typed into one of them.
    if (samples == m_shownSamples && (m_editors || texts == m_shownTexts)) {
        return;
    }
    m_shownTexts = texts;
    m_shownSamples = samples;
    m_panes.clear();
    while (m_sampleRows->count() > m_fixedRows) {
        QLayoutItem* item = m_sampleRows->takeAt(m_fixedRows);
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < texts.size(); ++i)
        m_sampleRows->addWidget(makeRow(samples[std::size_t(i)], texts[i], i));
}

QWidget* StyleEditorView::makeRow(const std::shared_ptr<StyleSample>& sample, const QString& text,
                                  int index) {
    const int number = index + 1;
    auto* row = new QWidget(m_samples);
    row->setObjectName(QStringLiteral("style_editor_sample_%1").arg(number));
    auto* rowColumn = new QVBoxLayout(row);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(new NumberBadge(number, row));
    header->addStretch(1);
    auto* actions = new PWActionsIconButton(
        tr("Sample %1 actions").arg(number), 24, 11, 6,
        [model = QPointer<StyleEditorModel>(m_model), index] {
            PWPopoverMenuRow::Options options;
            options.isDestructive = true;
            return QList<QWidget*>{new PWPopoverMenuRow(
                tr("Delete"),
                [model, index] {
                    PWContextMenuPanel::shared().close();
                    if (model)
                        model->requestDeleteSample(index);
                },
                options)};
        },
        row);
    actions->setObjectName(QStringLiteral("style_editor_sample_%1_actions").arg(number));
    header->addWidget(actions);
    rowColumn->addLayout(header);

    // The body on a light rounded panel; the text view inside it is clear.
    auto* body = new RoundedPanel(10, kSampleFill, row);
    body->setMinimumHeight(100);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(8, 6, 8, 6);
    if (m_editors) {
        bodyColumn->addWidget(makePane(sample, index, body));
    } else {
        auto* shown = label(text, Tokens::font(13), Tokens::textSecondaryDark(), body);
        shown->setWordWrap(true);
        shown->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        shown->setAccessibleName(tr("Sample %1 text").arg(number));
        bodyColumn->addWidget(shown);
    }
    rowColumn->addWidget(body);
    return row;
}

QWidget* StyleEditorView::makePane(const std::shared_ptr<StyleSample>& sample, int index,
                                   QWidget* parent) {
    auto assembly = std::make_unique<EditorViewAssembly>(
        *m_editors, EditorViewAssembly::Preset::standard, parent);
    EditorContext& context = assembly->context();
    context.setTextViewBackgroundColor(Qt::transparent);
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
    palette.setColor(QPalette::Base, Qt::transparent);
    view.setPalette(palette);
    view.viewport()->setAutoFillBackground(false);
    const QByteArray body = sample->bodyData();
    context.loadRTF(body.isEmpty() ? std::nullopt : std::optional<QByteArray>(body), std::nullopt,
                    sample->attributedText().string());
    // Grown to its text: the sheet scrolls, not the pane.
    QTextEdit* edit = &view;
    auto grow = [edit] {
        const int height = int(std::ceil(edit->document()->size().height())) +
                           edit->contentsMargins().top() + edit->contentsMargins().bottom();
        edit->setFixedHeight(std::max(height, 100 - 12));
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
    // 720 × 640, centred; smaller only when the window is.
    const QSize size = kCardSize.boundedTo(this->size() - QSize(32, 32));
    m_sheet->setGeometry(
        QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void StyleEditorView::mousePressEvent(QMouseEvent* event) {
    // A click on the backdrop, outside the card, closes the editor.
    if (event->button() == Qt::LeftButton && !m_sheet->geometry().contains(event->pos())) {
        event->accept();
        m_model->close();
        return;
    }
    QWidget::mousePressEvent(event);
}

void StyleEditorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 77));
}

void StyleEditorView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        m_model->close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace penwick
