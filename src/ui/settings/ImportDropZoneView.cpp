#include "ui/settings/ImportDropZoneView.h"

#include "kit/DesignTokens.h"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

namespace penwick {

namespace {

constexpr int kHeight = 56;

// A capsule button: dark and filled (Browse) or outlined (Done).
QPushButton* capsule(const QString& title, bool filled, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFont(Tokens::font(12, QFont::DemiBold));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        filled ? QStringLiteral("QPushButton { color: white; background: #38393D; border: none; "
                                "border-radius: 12px; padding: 6px 14px; }")
               : QStringLiteral("QPushButton { color: #1A1A1A; background: transparent; "
                                "border: 1px solid #E5E5EA; border-radius: 12px; "
                                "padding: 6px 14px; }"));
    return button;
}

void chooseWithFileDialog(QWidget* parent, std::function<void(QString)> chosen) {
    auto* dialog = new QFileDialog(parent, QStringLiteral("Import Templates"));
    dialog->setObjectName(QStringLiteral("import_templates_dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(
        {QStringLiteral("TextExpander exports (*.textexpander)"), QStringLiteral("All files (*)")});
    // Qt's own dialog: the same on every desktop, and readable by assistive technologies.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [chosen](const QString& path) { chosen(path); });
    dialog->open();
}

} // namespace

ImportDropZoneView::ImportDropZoneView(ImportDropZoneState::Importer importer, Scheduler& scheduler,
                                       QWidget* parent)
    : QFrame(parent), m_state(std::move(importer), scheduler), m_chooseFile(chooseWithFileDialog) {
    setObjectName(QStringLiteral("com.vantu.penwick.settings.data.import.dropzone"));
    setAcceptDrops(true);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // The status icon is painted in the first 30 points.
    row->setContentsMargins(14 + 30 + 12, 0, 14, 0);
    row->setSpacing(12);
    m_status = new QLabel(this);
    m_status->setObjectName(
        QStringLiteral("com.vantu.penwick.settings.data.import.dropzone.label"));
    m_status->setWordWrap(true);
    m_status->setMaximumHeight(kHeight - 8);
    row->addWidget(m_status, 1);
    row->addSpacing(8);
    m_browse = capsule(QStringLiteral("Browse"), true, this);
    m_browse->setObjectName(
        QStringLiteral("com.vantu.penwick.settings.data.import.dropzone.browseButton"));
    connect(m_browse, &QPushButton::clicked, this, &ImportDropZoneView::browse);
    row->addWidget(m_browse);
    m_done = capsule(QStringLiteral("Done"), false, this);
    m_done->setObjectName(
        QStringLiteral("com.vantu.penwick.settings.data.import.dropzone.doneButton"));
    connect(m_done, &QPushButton::clicked, this, [this] { m_state.dismissResult(); });
    row->addWidget(m_done);
    m_cancel = capsule(QStringLiteral("Cancel"), false, this);
    m_cancel->setObjectName(
        QStringLiteral("com.vantu.penwick.settings.data.import.dropzone.cancelButton"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_state.cancelImport(); });
    row->addWidget(m_cancel);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(60, 6);
    m_progress->setAccessibleName(QStringLiteral("Importing"));
    row->addWidget(m_progress);
    connect(&m_state, &ImportDropZoneState::phaseChanged, this, &ImportDropZoneView::refresh);
    connect(&m_state, &ImportDropZoneState::statusTextChanged, this, &ImportDropZoneView::refresh);
    connect(&m_state, &ImportDropZoneState::isDragOverChanged, this, qOverload<>(&QWidget::update));
    refresh();
}

QSize ImportDropZoneView::sizeHint() const {
    return {QFrame::sizeHint().width(), kHeight};
}

void ImportDropZoneView::browse() {
    const QPointer<ImportDropZoneView> self(this);
    m_chooseFile(this, [self](const QString& path) {
        if (self && !path.isEmpty())
            self->m_state.handlePickerResult({QUrl::fromLocalFile(path)});
    });
}

void ImportDropZoneView::refresh() {
    using Kind = ImportDropZonePhase::Kind;
    const Kind kind = m_state.phase().kind;
    m_status->setText(m_state.statusText());
    m_status->setFont(Tokens::font(12, kind == Kind::success ? QFont::DemiBold : QFont::Medium));
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::WindowText,
                     kind == Kind::failure ? QColor(0x3C, 0x3C, 0x43) : QColor(0x1A, 0x1A, 0x1A));
    m_status->setPalette(palette);
    m_browse->setVisible(kind == Kind::idle);
    m_progress->setVisible(kind == Kind::parsing);
    // Busy until the snippets are counted, then how far the import has come.
    const ImportDropZonePhase& phase = m_state.phase();
    m_progress->setRange(0, phase.found > 0 ? 1000 : 0);
    if (phase.found > 0)
        m_progress->setValue(int(phase.done * 1000 / phase.found));
    m_cancel->setVisible(kind == Kind::parsing);
    m_done->setVisible(kind == Kind::success || kind == Kind::failure);
    update();
}

QColor ImportDropZoneView::phaseColour() const {
    switch (m_state.phase().kind) {
    case ImportDropZonePhase::Kind::success:
        return QColor(0x34, 0xC7, 0x59);
    case ImportDropZonePhase::Kind::failure:
        return QColor(0xFF, 0x3B, 0x30);
    default:
        return QColor(0x00, 0x7A, 0xFF);
    }
}

void ImportDropZoneView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool over = m_state.isDragOver();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    QColor fill(0x38, 0x39, 0x3D);
    fill.setAlphaF(0.06);
    painter.fillPath(shape, over ? fill : QColor(0xF2, 0xF3, 0xF5));
    QPen border(over ? QColor(0x38, 0x39, 0x3D) : QColor(0xE5, 0xE5, 0xEA), 1);
    if (!over)
        border.setDashPattern({5, 4});
    painter.setPen(border);
    painter.drawPath(shape);

    // The status icon: the phase's colour behind its symbol, a little larger under a drag.
    const QColor colour = phaseColour();
    const qreal side = over ? 30 * 1.04 : 30;
    const QRectF circle(14 + (30 - side) / 2, (height() - side) / 2, side, side);
    QColor tint = colour;
    tint.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(circle);
    QString symbol = QStringLiteral("\u2191");
    if (m_state.phase().kind == ImportDropZonePhase::Kind::success)
        symbol = QStringLiteral("\u2713");
    else if (m_state.phase().kind == ImportDropZonePhase::Kind::failure)
        symbol = QStringLiteral("!");
    painter.setPen(colour);
    painter.setFont(Tokens::font(13, QFont::DemiBold));
    painter.drawText(circle, Qt::AlignCenter, symbol);
}

void ImportDropZoneView::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    m_state.dragEntered();
}

void ImportDropZoneView::dragLeaveEvent(QDragLeaveEvent* event) {
    QFrame::dragLeaveEvent(event);
    m_state.dragExited();
}

void ImportDropZoneView::dropEvent(QDropEvent* event) {
    if (m_state.performDrop(event->mimeData()->urls()))
        event->acceptProposedAction();
}

} // namespace penwick
