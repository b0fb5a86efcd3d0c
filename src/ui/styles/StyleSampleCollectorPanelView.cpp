#include "ui/styles/StyleSampleCollectorPanelView.h"

#include "kit/DesignTokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace penwick {

namespace {

const QColor kPrimary(0x1A, 0x1A, 0x1A);
const QColor kSecondary(0x6E, 0x6E, 0x73);
const QColor kPreview(0x3C, 0x3C, 0x43);
const QColor kTile(0xF2, 0xF3, 0xF5);
const QColor kPlaceholder(0xAE, 0xAE, 0xB2);
const QColor kRed(0xFF, 0x3B, 0x30);
const QColor kGreen(0x34, 0xC7, 0x59);

QLabel* label(const QString& text, qreal size, QFont::Weight weight, const QColor& color,
              QWidget* parent, qreal tracking = 0) {
    auto* item = new QLabel(text, parent);
    item->setTextFormat(Qt::PlainText);
    item->setFont(Tokens::font(size, weight, tracking));
    QPalette palette = item->palette();
    palette.setColor(QPalette::WindowText, color);
    item->setPalette(palette);
    item->setFocusPolicy(Qt::NoFocus);
    return item;
}

// A label whose text is cut with an ellipsis to the width it is given.
class ElidedLabel final : public QLabel {
public:
    ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), m_full(text) {
        setTextFormat(Qt::PlainText);
        setMinimumWidth(10);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(text.size() > 40 ? text : QString());
    }
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(m_full), fontMetrics().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
    }

private:
    QString m_full;
};

ElidedLabel* elided(const QString& text, qreal size, QFont::Weight weight, const QColor& color,
                    QWidget* parent, qreal tracking = 0) {
    auto* item = new ElidedLabel(text, parent);
    item->setFont(Tokens::font(size, weight, tracking));
    QPalette palette = item->palette();
    palette.setColor(QPalette::WindowText, color);
    item->setPalette(palette);
    return item;
}

template <typename Button> Button* noFocus(Button* button, const QString& id) {
    button->setFocusPolicy(Qt::NoFocus);
    button->setObjectName(id);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The cross of the close, remove and dismiss buttons: 18 × 18, the whole square clickable.
QToolButton* crossButton(const QString& id, const QString& accessibleName, const QColor& fill,
                         const QColor& glyph, QWidget* parent) {
    auto* b = noFocus(new QToolButton(parent), id);
    b->setText(QStringLiteral("✕"));
    b->setAccessibleName(accessibleName);
    b->setFixedSize(18, 18);
    b->setStyleSheet(
        QStringLiteral("QToolButton{border:none;border-radius:9px;background:%1;"
                       "color:%2;font-size:9px;font-weight:bold;}")
            .arg(fill.alpha() == 0 ? QStringLiteral("transparent") : fill.name(), glyph.name()));
    return b;
}

// A capsule: filled #38393D with white text, or outlined #E5E5EA with dark text.
QPushButton* capsule(const QString& text, bool filled, const QString& id, QWidget* parent,
                     int horizontalPadding) {
    auto* b = noFocus(new QPushButton(text, parent), id);
    b->setFont(Tokens::font(13, QFont::DemiBold));
    b->setMinimumHeight(38);
    b->setStyleSheet(
        filled ? QStringLiteral("QPushButton{border:none;border-radius:19px;background:#38393D;"
                                "color:white;padding:0 %1px;}"
                                "QPushButton:disabled{color:rgba(255,255,255,0.6);"
                                "background:rgba(56,57,61,0.6);}")
                     .arg(horizontalPadding)
               : QStringLiteral("QPushButton{border:1px solid #E5E5EA;border-radius:19px;"
                                "background:transparent;color:#1A1A1A;padding:0 %1px;}")
                     .arg(horizontalPadding));
    return b;
}

QWidget* tile(QWidget* parent, const QString& id = {}) {
    auto* w = new QWidget(parent);
    w->setObjectName(id.isEmpty() ? QStringLiteral("collectSamples_tile") : id);
    w->setAttribute(Qt::WA_StyledBackground, true);
    w->setStyleSheet(
        QStringLiteral("#%1{background:#F2F3F5;border-radius:8px;}").arg(w->objectName()));
    return w;
}

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

void call(const std::function<void()>& callback) {
    StyleSampleCollectorState::invoke(callback);
}

} // namespace

StyleSampleCollectorPanelView::StyleSampleCollectorPanelView(StyleSampleCollectorState& state,
                                                             QWidget* parent)
    : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("collectSamples_panel"));
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(Width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);
    for (auto signal :
         {&StyleSampleCollectorState::phaseChanged, &StyleSampleCollectorState::modeChanged,
          &StyleSampleCollectorState::samplesChanged,
          &StyleSampleCollectorState::captureErrorChanged,
          &StyleSampleCollectorState::isCapturingChanged,
          &StyleSampleCollectorState::showingDiscardConfirmationChanged,
          &StyleSampleCollectorState::automationHintMessageChanged}) {
        connect(&m_state, signal, this, &StyleSampleCollectorPanelView::render);
    }
    render();
}

StyleSampleCollectorPanelView::~StyleSampleCollectorPanelView() = default;

QSize StyleSampleCollectorPanelView::sizeHint() const {
    if (!m_page) {
        return {Width, 100};
    }
    QLayout* pageLayout = m_page->layout();
    pageLayout->activate();
    const int height = pageLayout->hasHeightForWidth() ? pageLayout->totalHeightForWidth(Width)
                                                       : pageLayout->totalSizeHint().height();
    return {Width, height};
}

void StyleSampleCollectorPanelView::render() {
    if (m_page) {
        layout()->removeWidget(m_page);
        m_page->hide();
        m_page->deleteLater();
    }
    using Kind = StyleSampleCollectorState::Phase::Kind;
    if (m_state.phase().kind != Kind::collecting) {
        m_page = buildOutcomePage();
    } else if (m_state.showingDiscardConfirmation() && !m_state.samples().empty()) {
        m_page = buildDiscardPage();
    } else {
        m_page = buildCollectingPage();
    }
    layout()->addWidget(m_page);
    setFixedHeight(sizeHint().height());
    Q_EMIT pageChanged();
}

void StyleSampleCollectorPanelView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 14, 14);
    painter.fillPath(shape, Qt::white);
}

QWidget* StyleSampleCollectorPanelView::buildCollectingPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("collectSamples_page_collecting"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(14);
    const auto& samples = m_state.samples();
    const auto mode = m_state.mode();
    const bool adding = mode.kind == StyleSampleCollectorState::Mode::Kind::addingTo;

    // Header: dot, title, counter, close.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* dot = new QWidget(page);
    dot->setFixedSize(7, 7);
    dot->setStyleSheet(QStringLiteral("background:#007AFF;border-radius:3px;"));
    header->addWidget(dot, 0, Qt::AlignVCenter);
    auto* title = elided(m_state.headerTitle(), 13, QFont::DemiBold, kPrimary, page, -0.2);
    title->setObjectName(QStringLiteral("collectSamples_header_title"));
    title->setAccessibleName(m_state.headerTitle());
    header->addWidget(title, 1);
    if (!samples.empty()) {
        auto* counter = label(QString::number(samples.size()), 11, QFont::Bold, kPrimary, page);
        counter->setObjectName(QStringLiteral("collectSamples_counter_label"));
        counter->setStyleSheet(
            QStringLiteral("#collectSamples_counter_label{background:#F2F3F5;border-radius:8px;"
                           "padding:2px 8px;}"));
        header->addWidget(counter);
    }
    auto* close = crossButton(QStringLiteral("collectSamples_panel_button_close"),
                              tr("Cancel sample collection"), kTile, kSecondary, page);
    connect(close, &QToolButton::clicked, this, [this] {
        // Captured samples are only dropped once the user says so.
        if (!m_state.samples().empty()) {
            m_state.setShowingDiscardConfirmation(true);
            return;
        }
        call(m_state.onCancel);
    });
    header->addWidget(close);
    column->addLayout(header);

    // The accessibility hint.
    if (const auto hint = m_state.automationHintMessage()) {
        auto* row = new QWidget(page);
        row->setObjectName(QStringLiteral("com.vantu.penwick.collect-samples.automation-hint"));
        row->setAttribute(Qt::WA_StyledBackground, true);
        row->setStyleSheet(QStringLiteral("#com\\.vantu\\.penwick\\.collect-samples\\.automation-"
                                          "hint{background:#FEF3C7;border:0.5px solid #DDDDE1;"
                                          "border-radius:8px;}"));
        auto* rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(10, 8, 10, 8);
        rowColumn->setSpacing(8);
        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        auto* shield =
            label(QStringLiteral("⚠"), 11, QFont::DemiBold, QColor(0xD9, 0x77, 0x06), row);
        top->addWidget(shield, 0, Qt::AlignTop);
        auto* message = label(*hint, 11.5, QFont::Normal, kPreview, row);
        message->setObjectName(QStringLiteral("collectSamples_automation_hint_message"));
        message->setWordWrap(true);
        top->addWidget(message, 1, Qt::AlignTop);
        top->addSpacing(4);
        auto* dismiss =
            crossButton(QStringLiteral("collectSamples_automation_hint_dismiss"),
                        tr("Dismiss automation hint"), Qt::transparent, kPlaceholder, row);
        connect(dismiss, &QToolButton::clicked, this,
                [this] { call(m_state.onDismissAutomationHint); });
        top->addWidget(dismiss, 0, Qt::AlignTop);
        rowColumn->addLayout(top);
        auto* open = noFocus(new QPushButton(tr("Turn On Accessibility"), row),
                             QStringLiteral("collectSamples_automation_hint_open_settings"));
        open->setAccessibleName(tr("Turn on the desktop's accessibility switch"));
        open->setFont(Tokens::font(11, QFont::DemiBold));
        open->setStyleSheet(
            QStringLiteral("QPushButton{color:#D97706;background:transparent;padding:5px 10px;"
                           "border:0.75px solid rgba(217,119,6,0.5);border-radius:6px;}"));
        connect(open, &QPushButton::clicked, this,
                [this] { call(m_state.onOpenAutomationSettings); });
        rowColumn->addWidget(open, 0, Qt::AlignLeft);
        column->addWidget(row);
    }

    // The list area keeps its height whatever it holds.
    auto* list = new QWidget(page);
    list->setObjectName(QStringLiteral("collectSamples_list_container"));
    list->setFixedHeight(ListHeight);
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    const bool hasExisting = adding && !mode.existing.empty();
    if (samples.empty() && !hasExisting) {
        auto* empty = new QWidget(list);
        empty->setObjectName(QStringLiteral("collectSamples_empty_state"));
        auto* emptyColumn = new QVBoxLayout(empty);
        emptyColumn->setSpacing(6);
        emptyColumn->addStretch(1);
        emptyColumn->addWidget(label(QStringLiteral("I"), 22, QFont::Light, kPlaceholder, empty), 0,
                               Qt::AlignHCenter);
        emptyColumn->addWidget(label(tr("No samples yet"), 12, QFont::Medium, kPlaceholder, empty),
                               0, Qt::AlignHCenter);
        emptyColumn->addStretch(1);
        listColumn->addWidget(empty);
    } else {
        auto* scroll = new QScrollArea(list);
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("collectSamples_list"));
        QPalette white = content->palette();
        white.setColor(QPalette::Window, Qt::white);
        content->setPalette(white);
        content->setAutoFillBackground(true);
        scroll->viewport()->setPalette(white);
        auto* contentColumn = new QVBoxLayout(content);
        contentColumn->setContentsMargins(0, 0, 6, 0);
        contentColumn->setSpacing(14);
        if (hasExisting) {
            auto* section = new QWidget(content);
            section->setObjectName(
                QStringLiteral("com.vantu.penwick.collect-samples.existing-section"));
            auto* sectionColumn = new QVBoxLayout(section);
            sectionColumn->setContentsMargins(0, 0, 0, 0);
            sectionColumn->setSpacing(8);
            // Dimmed to 0.55 by blending the colours with the white page.
            auto dim = [](const QColor& c) {
                return QColor::fromRgbF(c.redF() * 0.55 + 0.45, c.greenF() * 0.55 + 0.45,
                                        c.blueF() * 0.55 + 0.45);
            };
            sectionColumn->addWidget(label(tr("Already in this style").toUpper(), 11,
                                           QFont::DemiBold, dim(kSecondary), section, 0.4));
            auto* rows = new QVBoxLayout;
            rows->setSpacing(4);
            for (const auto& existing : mode.existing) {
                auto* row = tile(section, QStringLiteral("collectSamples_existing_row"));
                row->setStyleSheet(QStringLiteral(
                    "#collectSamples_existing_row{background:#F8F8F9;border-radius:8px;}"));
                row->setAccessibleName(tr("Existing sample: ") +
                                       existing.attributed.string().left(PreviewLength));
                row->setAccessibleDescription(tr("Already saved — cannot be removed here."));
                row->setProperty("identifier",
                                 QStringLiteral("com.vantu.penwick.collect-samples.existing-row.") +
                                     uuidText(existing.id));
                auto* rowLayout = new QHBoxLayout(row);
                rowLayout->setContentsMargins(10, 6, 10, 6);
                rowLayout->addWidget(elided(samplePreview(existing.attributed), 11.5, QFont::Normal,
                                            dim(kPreview), row),
                                     1);
                rows->addWidget(row);
            }
            sectionColumn->addLayout(rows);
            contentColumn->addWidget(section);
        }
        for (const auto& bucket : m_state.buckets()) {
            auto* section = new QWidget(content);
            section->setObjectName(QStringLiteral("collectSamples_bucket_") + bucket.id);
            auto* sectionColumn = new QVBoxLayout(section);
            sectionColumn->setContentsMargins(0, 0, 0, 0);
            sectionColumn->setSpacing(8);
            auto* bucketHeader = new QHBoxLayout;
            bucketHeader->setSpacing(10);
            auto* icon = new QLabel(section);
            icon->setFixedSize(28, 28);
            icon->setAlignment(Qt::AlignCenter);
            icon->setStyleSheet(
                QStringLiteral("background:#F2F3F5;border-radius:6px;color:#AEAEB2;"));
            const QIcon themed = bucket.appIcon ? QIcon::fromTheme(*bucket.appIcon) : QIcon();
            if (!themed.isNull()) {
                icon->setPixmap(themed.pixmap(28, 28));
            } else {
                icon->setText(QStringLiteral("▢"));
            }
            bucketHeader->addWidget(icon);
            auto* names = new QVBoxLayout;
            names->setSpacing(1);
            names->addWidget(
                elided(bucket.displayName, 13, QFont::DemiBold, kPrimary, section, -0.2));
            const auto count = qsizetype(bucket.samples.size());
            names->addWidget(label(count == 1 ? tr("1 sample") : tr("%1 samples").arg(count), 11,
                                   QFont::Normal, kSecondary, section));
            bucketHeader->addLayout(names, 1);
            sectionColumn->addLayout(bucketHeader);
            auto* rows = new QVBoxLayout;
            rows->setSpacing(4);
            for (std::size_t i = 0; i < bucket.samples.size(); ++i) {
                const auto& sample = bucket.samples[i];
                auto* row = tile(section, QStringLiteral("collectSamples_row"));
                auto* rowLayout = new QHBoxLayout(row);
                rowLayout->setContentsMargins(10, 6, 10, 6);
                rowLayout->setSpacing(8);
                auto* preview =
                    elided(samplePreview(sample.attributed), 11.5, QFont::Normal, kPreview, row);
                preview->setObjectName(QStringLiteral("collectSamples_row_text"));
                rowLayout->addWidget(preview, 1);
                auto* remove = crossButton(
                    QStringLiteral("collectSamples_row_remove_") + uuidText(sample.id),
                    tr("Remove sample %1").arg(i + 1), Qt::transparent, kPlaceholder, row);
                const QUuid id = sample.id;
                connect(remove, &QToolButton::clicked, this,
                        [this, id] { m_state.removeSample(id); });
                rowLayout->addWidget(remove);
                rows->addWidget(row);
            }
            sectionColumn->addLayout(rows);
            contentColumn->addWidget(section);
        }
        contentColumn->addStretch(1);
        scroll->setWidget(content);
        listColumn->addWidget(scroll);
    }
    column->addWidget(list);

    if (const auto error = m_state.captureError()) {
        auto* row = new QWidget(page);
        row->setObjectName(QStringLiteral("collectSamples_error_label"));
        row->setAccessibleName(*error);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(6);
        rowLayout->addWidget(label(QStringLiteral("●"), 11, QFont::Normal, kRed, row), 0,
                             Qt::AlignTop);
        auto* text = label(*error, 11.5, QFont::Normal, kRed, row);
        text->setObjectName(QStringLiteral("collectSamples_error_text"));
        text->setWordWrap(true);
        // At most two lines.
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2);
        rowLayout->addWidget(text, 1);
        column->addWidget(row);
    }

    // The action bar.
    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    const bool capturing = m_state.isCapturing();
    auto* capture = capsule(capturing ? tr("Capturing…") : tr("Capture"), true,
                            QStringLiteral("collectSamples_button_capture"), page, 0);
    capture->setEnabled(!capturing);
    capture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(capture, &QPushButton::clicked, this, [this] { call(m_state.onCapture); });
    bar->addWidget(capture, 1);
    if (!samples.empty()) {
        auto* finish = capsule(m_state.finishButtonTitle(), false,
                               QStringLiteral("collectSamples_button_finish"), page, 18);
        finish->setAccessibleName(finishAccessibleName(m_state));
        connect(finish, &QPushButton::clicked, this, [this] { call(m_state.onFinish); });
        bar->addWidget(finish);
    }
    column->addLayout(bar);
    return page;
}

QWidget* StyleSampleCollectorPanelView::buildDiscardPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("collectSamples_page_discard"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(16);
    const auto count = qsizetype(m_state.samples().size());
    auto* title = label(count == 1 ? tr("Discard 1 sample?") : tr("Discard %1 samples?").arg(count),
                        18, QFont::DemiBold, kPrimary, page, -0.3);
    title->setObjectName(QStringLiteral("collectSamples_discard_title"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* message = label(tr("The samples you captured will not be saved."), 12, QFont::Normal,
                          kSecondary, page);
    message->setWordWrap(true);
    message->setFixedWidth(Width - 44);
    message->setAlignment(Qt::AlignHCenter);
    column->addWidget(message);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* keep = capsule(tr("Keep Collecting"), false,
                         QStringLiteral("collectSamples_discard_button_keep"), page, 18);
    connect(keep, &QPushButton::clicked, this, [this] {
        if (m_state.onKeepCollecting) {
            m_state.onKeepCollecting();
        } else {
            m_state.setShowingDiscardConfirmation(false);
        }
    });
    auto* discard = capsule(tr("Discard"), true,
                            QStringLiteral("collectSamples_discard_button_discard"), page, 24);
    connect(discard, &QPushButton::clicked, this, [this] { call(m_state.onConfirmDiscard); });
    buttons->addWidget(keep, 1);
    buttons->addWidget(discard, 1);
    column->addLayout(buttons);
    return page;
}

QWidget* StyleSampleCollectorPanelView::buildOutcomePage() {
    const auto phase = m_state.phase();
    const bool success = phase.kind == StyleSampleCollectorState::Phase::Kind::success;
    auto* page = new QWidget(this);
    page->setObjectName(success ? QStringLiteral("collectSamples_page_success")
                                : QStringLiteral("collectSamples_page_error"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(16);
    const QColor tint = success ? kGreen : kRed;
    auto* badge =
        label(success ? QStringLiteral("✓") : QStringLiteral("!"), 22, QFont::Bold, tint, page);
    badge->setFixedSize(56, 56);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background:rgba(%1,%2,%3,0.12);border-radius:28px;")
                             .arg(tint.red())
                             .arg(tint.green())
                             .arg(tint.blue()));
    column->addSpacing(6);
    column->addWidget(badge, 0, Qt::AlignHCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    const auto mode = m_state.mode();
    auto* title = label(outcomeTitle(phase, mode), 18, QFont::DemiBold, kPrimary, page, -0.3);
    title->setObjectName(success ? QStringLiteral("collectSamples_success_title")
                                 : QStringLiteral("collectSamples_error_title"));
    title->setAlignment(Qt::AlignHCenter);
    texts->addWidget(title);
    auto* message = label(outcomeMessage(phase, mode), 12, QFont::Normal, kSecondary, page);
    message->setObjectName(QStringLiteral("collectSamples_outcome_message"));
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignHCenter);
    // Every wrapped line at the width the page leaves it (its 22-pixel margins, the texts' 8):
    // the column would otherwise give the label one line's height and the spare room to the rest.
    message->setMinimumHeight(message->heightForWidth(Width - 2 * 22 - 2 * 8));
    // Unaligned in the layout, so that the page's height holds every wrapped line; the margins
    // keep it within 280 pixels.
    texts->setContentsMargins(8, 0, 8, 0);
    texts->addWidget(message);
    column->addLayout(texts);
    auto* done = capsule(tr("Done"), true,
                         success ? QStringLiteral("collectSamples_success_button_done")
                                 : QStringLiteral("collectSamples_error_button_done"),
                         page, 32);
    connect(done, &QPushButton::clicked, this, [this] { call(m_state.onAcknowledge); });
    column->addWidget(done, 0, Qt::AlignHCenter);
    return page;
}

QString StyleSampleCollectorPanelView::outcomeTitle(const StyleSampleCollectorState::Phase& phase,
                                                    const StyleSampleCollectorState::Mode& mode) {
    using Kind = StyleSampleCollectorState::Phase::Kind;
    const bool adding = mode.kind == StyleSampleCollectorState::Mode::Kind::addingTo;
    if (phase.kind == Kind::error) {
        return adding ? QStringLiteral("Couldn't add") : QStringLiteral("Couldn't save");
    }
    if (adding) {
        return phase.samplesAdded == 1
                   ? QStringLiteral("1 sample added")
                   : QString::number(phase.samplesAdded) + QStringLiteral(" samples added");
    }
    return phase.stylesCreated == 1
               ? QStringLiteral("Style saved")
               : QString::number(phase.stylesCreated) + QStringLiteral(" styles saved");
}

QString StyleSampleCollectorPanelView::outcomeMessage(const StyleSampleCollectorState::Phase& phase,
                                                      const StyleSampleCollectorState::Mode& mode) {
    using Kind = StyleSampleCollectorState::Phase::Kind;
    if (phase.kind == Kind::error) {
        return phase.message;
    }
    if (mode.kind == StyleSampleCollectorState::Mode::Kind::addingTo) {
        return QStringLiteral("Back to the style editor.");
    }
    return phase.stylesCreated == 1
               ? QStringLiteral("Open the editor to name and refine it.")
               : QStringLiteral("Open the first one — the rest are in your library.");
}

QString
StyleSampleCollectorPanelView::finishAccessibleName(const StyleSampleCollectorState& state) {
    if (state.mode().kind != StyleSampleCollectorState::Mode::Kind::addingTo) {
        return state.finishButtonTitle();
    }
    const auto count = qsizetype(state.samples().size());
    return count == 1 ? tr("Add 1 sample to style") : tr("Add %1 samples to style").arg(count);
}

QString StyleSampleCollectorPanelView::samplePreview(const AttributedText& text,
                                                     qsizetype maxLength) {
    QString preview = text.string().left(maxLength);
    // One line: breaks show as spaces.
    for (QChar& c : preview) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator || c == QLatin1Char('\t')) {
            c = QLatin1Char(' ');
        }
    }
    return preview;
}

} // namespace penwick
