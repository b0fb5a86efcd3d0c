#include "ui/helper/TranslateScreen.h"

#include "kit/PWSearchField.h"
#include "kit/PWSectionLabel.h"
#include "palette/ThemeColors.h"
#include "ui/helper/HelperToolFrame.h"
#include "ui/helper/HelperToolWidgets.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace penwick {

namespace {

using Section = TranslatePickerModel::Section;

QColor hex(const char* text, qreal opacity = 1) {
    QColor color = colorFromHex(QString::fromLatin1(text));
    color.setAlphaF(opacity);
    return color;
}

QFont systemFont(int size, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

// The pin button of a cell: "Icons/pin" in a 20 × 20 hit area.
class PinButton final : public PWControl {
public:
    PinButton(std::function<bool()> pinned, QWidget* parent)
        : PWControl(parent), m_pinned(std::move(pinned)) {
        setFixedSize(20, 20);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintHelperIcon(p, QRectF(4.5, 4.5, 11, 11), QStringLiteral("Icons/pin"),
                        m_pinned() ? hex("C9963A") : hex("6E6E73"));
    }

private:
    std::function<bool()> m_pinned;
};

} // namespace

// --- Cell.

TranslateLanguageCell::TranslateLanguageCell(TranslatePickerModel& model, Section section,
                                             int index, TranslationLanguage language,
                                             QWidget* parent)
    : PWControl(parent), m_model(model), m_section(section), m_index(index),
      m_language(std::move(language)) {
    setIdentifier(TranslatePickerModel::accessibilityId(section, m_language.id));
    setAccessibleName(m_language.name);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    if (section == Section::pinned) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const QString id = m_language.id;
        m_pin = new PinButton([this, id] { return m_model.isPinned(id); }, this);
        m_pin->setIdentifier(helperWickId(QStringLiteral("translate.pin.") + id));
        connect(m_pin, &PWControl::activated, this, [this] {
            if (onTogglePin)
                onTogglePin();
        });
    }
    refresh();
}

bool TranslateLanguageCell::isHighlighted() const {
    return m_model.isHighlighted(m_section, m_index, identity());
}

QSize TranslateLanguageCell::sizeHint() const {
    if (m_section == Section::pinned) {
        const int code = QFontMetrics(systemFont(12, QFont::DemiBold))
                             .horizontalAdvance(m_language.id.toUpper());
        return {12 + 20 + 6 + code + 18, 9 + 20 + 9};
    }
    return {180, 10 + 17 + 1 + 13 + 10};
}

void TranslateLanguageCell::refresh() {
    setSelected(isHighlighted());
    if (m_pin) {
        m_pin->setVisible(m_model.showsPinButton(identity(), m_language.id));
        m_pin->setAccessibleName(
            TranslatePickerModel::pinLabel(m_language, m_model.isPinned(m_language.id)));
        m_pin->update();
    }
    update();
}

void TranslateLanguageCell::resizeEvent(QResizeEvent* event) {
    PWControl::resizeEvent(event);
    if (m_pin)
        m_pin->move(width() - 2 - 20, 2);
}

void TranslateLanguageCell::onActivated() {
    if (onChoose)
        onChoose();
}

bool TranslateLanguageCell::event(QEvent* event) {
    if (event->type() == QEvent::Enter && onHover)
        onHover(true);
    else if (event->type() == QEvent::Leave && onHover)
        onHover(false);
    return PWControl::event(event);
}

void TranslateLanguageCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool highlighted = isHighlighted();
    const bool chip = m_section == Section::pinned;
    const qreal radius = chip ? 8 : 10;
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -2);
    QPainterPath shadow;
    shadow.addRoundedRect(box.translated(0, 1), radius, radius);
    p.fillPath(shadow, QColor(0, 0, 0, 8));
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    p.fillPath(shape, Qt::white);
    if (highlighted)
        p.fillPath(shape, hex("007AFF", 0.1));
    const qreal width = highlighted ? 1.5 : 1;
    QPainterPath border;
    border.addRoundedRect(box.adjusted(width / 2, width / 2, -width / 2, -width / 2),
                          radius - width / 2, radius - width / 2);
    p.setPen(QPen(highlighted ? hex("007AFF") : hex("E5E5EA"), width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(border);

    if (chip) {
        p.setFont(systemFont(16, QFont::Normal));
        p.setPen(Qt::black);
        p.drawText(QRectF(box.left() + 12, box.top(), 20, box.height()), Qt::AlignCenter,
                   m_language.flag);
        p.setFont(systemFont(12, QFont::DemiBold));
        p.setPen(hex("1A1A1A"));
        p.drawText(QRectF(box.left() + 12 + 20 + 6, box.top(), box.width(), box.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, m_language.id.toUpper());
        if (m_model.hovered() == identity())
            paintHelperIcon(p, QRectF(box.right() - 3 - 12, box.top() + 3, 12, 12),
                            QStringLiteral("Icons/pin"), hex("C9963A"));
        return;
    }
    p.setFont(systemFont(18, QFont::Normal));
    p.setPen(Qt::black);
    p.drawText(QRectF(box.left() + 14, box.top(), 24, box.height()), Qt::AlignCenter,
               m_language.flag);
    const qreal textLeft = box.left() + 14 + 24 + 8;
    const qreal textWidth = box.right() - 28 - textLeft;
    const QFont nameFont = systemFont(13, QFont::DemiBold);
    p.setFont(nameFont);
    p.setPen(hex("1A1A1A"));
    const qreal top = box.top() + 10;
    p.drawText(QRectF(textLeft, top, textWidth, 17), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(nameFont).elidedText(m_language.name, Qt::ElideRight, int(textWidth)));
    p.setFont(systemFont(10, QFont::Medium));
    p.setPen(hex("8C8C8C"));
    p.drawText(QRectF(textLeft, top + 18, textWidth, 13), Qt::AlignLeft | Qt::AlignVCenter,
               m_language.id.toUpper());
}

// --- Picker.

TranslateLanguagePicker::TranslateLanguagePicker(HelperWickViewModel& model, CursorPosition cursor,
                                                 QWidget* parent)
    : QScrollArea(parent), m_model(model), m_modelAlive(&model),
      m_picker(model, std::move(cursor)) {
    setObjectName(helperWickId(u"translate.languages"));
    setAccessibleName(QStringLiteral("Languages"));
    setFixedHeight(240);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);

    auto queueRebuild = [this] {
        if (m_rebuildQueued)
            return;
        m_rebuildQueued = true;
        // The panel's widgets go by deleteLater, after the view model they read: a rebuild
        // queued just before then must not run against a model that is gone.
        QTimer::singleShot(0, this, [this, model = QPointer<HelperWickViewModel>(&m_model)] {
            m_rebuildQueued = false;
            if (model)
                rebuild();
        });
    };
    m_notifiers.push_back(m_model.bindableTranslateSearchText().addNotifier(queueRebuild));
    m_notifiers.push_back(m_model.bindablePinnedLanguageIds().addNotifier(queueRebuild));
    m_notifiers.push_back(
        m_model.bindableIsMouseNavigating().addNotifier([this] { refreshLooks(); }));
    m_notifiers.push_back(m_model.bindableSelectedLanguageIndex().addNotifier([this] {
        refreshLooks();
        followSelection();
    }));
    m_notifiers.push_back(m_model.bindableTranslateSelectionSection().addNotifier([this] {
        refreshLooks();
        followSelection();
    }));
    rebuild();
}

TranslateLanguageCell* TranslateLanguagePicker::cell(const QString& identity) const {
    for (TranslateLanguageCell* cell : m_cells)
        if (cell->identity() == identity)
            return cell;
    return nullptr;
}

QString TranslateLanguagePicker::emptyText() const {
    return m_empty ? m_picker.emptyResultText() : QString();
}

void TranslateLanguagePicker::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    m_picker.appeared();
}

void TranslateLanguagePicker::rebuild() {
    m_cells.clear();
    m_pinnedRow = nullptr;
    m_empty = nullptr;
    if (QWidget* old = takeWidget())
        old->deleteLater();
    m_body = new QWidget;
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 4, 0, 12);
    column->setSpacing(12);

    auto makeCell = [this](Section section, int index, const TranslationLanguage& language,
                           QWidget* parent) {
        auto* cell = new TranslateLanguageCell(m_picker, section, index, language, parent);
        const QString identity = cell->identity();
        cell->onHover = [this, section, index, identity](bool entering) {
            if (!m_modelAlive)
                return;
            m_picker.hover(entering, section, index, identity);
            refreshLooks();
        };
        cell->onChoose = [this, section, index, language] {
            if (m_modelAlive)
                m_picker.click(section, index, language, onSelectLanguage);
        };
        cell->onTogglePin = [this, id = language.id] {
            if (m_modelAlive)
                m_model.togglePinnedLanguage(id);
        };
        m_cells.append(cell);
        return cell;
    };
    auto addGrid = [&](Section section, const QList<TranslationLanguage>& languages,
                       const QString& icon, const QString& title, bool fillers) {
        auto* holder = new QWidget(m_body);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(new PWSectionLabel(icon, title, 11, 12, 16, 8, 4,
                                             PWSectionLabel::defaultStyle(), holder));
        auto* gridHolder = new QWidget(holder);
        auto* grid = new QGridLayout(gridHolder);
        grid->setContentsMargins(16, 0, 16, 0);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(8);
        for (int c = 0; c < 3; ++c)
            grid->setColumnStretch(c, 1);
        for (int i = 0; i < languages.size(); ++i)
            grid->addWidget(makeCell(section, i, languages.at(i), gridHolder), i / 3, i % 3);
        // The recent row always holds three places.
        for (int i = int(languages.size()); fillers && i < 3; ++i) {
            auto* filler = new QWidget(gridHolder);
            filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            grid->addWidget(filler, 0, i);
        }
        layout->addWidget(gridHolder);
        column->addWidget(holder);
    };

    if (m_picker.showsPinned()) {
        auto* section = new QWidget(m_body);
        section->setObjectName(helperWickId(u"translate.pinned"));
        section->setAccessibleName(QStringLiteral("Pinned languages"));
        auto* layout = new QVBoxLayout(section);
        layout->setContentsMargins(0, 0, 0, 0);
        m_pinnedRow = new QScrollArea(section);
        m_pinnedRow->setFrameShape(QFrame::NoFrame);
        m_pinnedRow->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_pinnedRow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_pinnedRow->setWidgetResizable(true);
        m_pinnedRow->setFocusPolicy(Qt::NoFocus);
        m_pinnedRow->viewport()->setAutoFillBackground(false);
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(16, 2, 16, 2);
        rowLayout->setSpacing(8);
        const QList<TranslationLanguage> pinned = m_picker.languages(Section::pinned);
        for (int i = 0; i < pinned.size(); ++i)
            rowLayout->addWidget(makeCell(Section::pinned, i, pinned.at(i), row));
        rowLayout->addStretch();
        m_pinnedRow->setWidget(row);
        row->setAutoFillBackground(false);
        m_pinnedRow->setFixedHeight(row->sizeHint().height());
        layout->addWidget(m_pinnedRow);
        column->addWidget(section);
    }
    if (m_picker.showsDivider()) {
        auto* divider = new QWidget(m_body);
        divider->setFixedHeight(1);
        auto* line = new QHBoxLayout(divider);
        line->setContentsMargins(16, 0, 16, 0);
        auto* fill = new QWidget(divider);
        fill->setAutoFillBackground(true);
        QPalette palette = fill->palette();
        palette.setColor(QPalette::Window, hex("E5E5EA"));
        fill->setPalette(palette);
        line->addWidget(fill);
        column->addWidget(divider);
    }
    if (m_picker.showsRecent())
        addGrid(Section::recent, m_picker.languages(Section::recent), QStringLiteral("Icons/clock"),
                QStringLiteral("Recent"), true);
    if (m_picker.showsEmptyResult()) {
        m_empty = new QWidget(m_body);
        m_empty->setObjectName(helperWickId(u"translate.empty"));
        auto* layout = new QVBoxLayout(m_empty);
        layout->setContentsMargins(16, 32, 16, 32);
        QLabel* text = helperLabel(m_picker.emptyResultText(), 12, QFont::Normal,
                                   QStringLiteral("6E6E73"), m_empty);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        m_empty->setAccessibleName(text->text());
        layout->addWidget(text);
        column->addWidget(m_empty);
    } else {
        addGrid(Section::allLanguages, m_picker.languages(Section::allLanguages),
                QStringLiteral("Icons/layout-grid"), QStringLiteral("All languages"), false);
    }
    column->addStretch();
    setWidget(m_body);
    m_body->setAutoFillBackground(false);
    refreshLooks();
}

void TranslateLanguagePicker::refreshLooks() {
    if (!m_modelAlive)
        return;
    for (TranslateLanguageCell* cell : m_cells)
        cell->refresh();
}

void TranslateLanguagePicker::followSelection() {
    const std::optional<QString> target = m_picker.scrollTarget();
    if (!target || !m_body)
        return;
    if (*target == QLatin1String("pinned-section")) {
        verticalScrollBar()->setValue(0);
        const QList<TranslationLanguage> pinned = m_picker.languages(Section::pinned);
        const int index = m_model.selectedLanguageIndex();
        if (m_pinnedRow && index >= 0 && index < pinned.size()) {
            if (TranslateLanguageCell* chip =
                    cell(TranslatePickerModel::identity(Section::pinned, pinned.at(index).id)))
                m_pinnedRow->ensureWidgetVisible(
                    chip, (m_pinnedRow->viewport()->width() - chip->width()) / 2, 0);
        }
        return;
    }
    if (TranslateLanguageCell* chosen = cell(*target))
        ensureWidgetVisible(chosen, 0, (viewport()->height() - chosen->height()) / 2);
}

// --- Screen.

TranslateScreen::TranslateScreen(HelperWickViewModel& model, CursorPosition cursor, QWidget* parent)
    : QWidget(parent), m_model(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new HelperToolFrame(HelperToolScreen::translate, this);
    layout->addWidget(m_frame);

    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    m_search =
        new PWSearchField(QStringLiteral("Search languages…"), helperWickId(u"translate.search"),
                          31, false, PWSearchField::defaultStyle(), page);
    m_search->setExternalFocus(&m_searchFocused);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 10, 16, 6);
    searchRow->addWidget(m_search);
    pageLayout->addLayout(searchRow);
    m_picker = new TranslateLanguagePicker(model, std::move(cursor), page);
    pageLayout->addWidget(m_picker);
    m_frame->setCustomPage(page);

    // The language chip under "Translating...".
    m_chip = new QWidget;
    m_chip->setObjectName(helperWickId(u"translate.processing.language"));
    auto* chipLayout = new QHBoxLayout(m_chip);
    chipLayout->setContentsMargins(14, 8, 14, 8);
    chipLayout->setSpacing(8);
    chipLayout->addWidget(
        helperLabel(QString(), 16, QFont::Normal, QStringLiteral("000000"), m_chip));
    chipLayout->addWidget(
        helperLabel(QString(), 13, QFont::DemiBold, QStringLiteral("1A1A1A"), m_chip));
    m_chip->setStyleSheet(
        QStringLiteral("#com\\.vantu\\.penwick\\.helper-wick\\.translate\\.processing\\.language {"
                       " background: rgba(0,122,255,26); border: 1px solid rgba(0,122,255,64);"
                       " border-radius: 10px; }"));
    m_chip->setAttribute(Qt::WA_StyledBackground);
    m_frame->setProcessingExtra(m_chip);

    m_frame->onBack = [this] { m_model.deactivateTool(); };
    m_frame->onClose = [this] {
        if (onDismiss)
            onDismiss();
    };
    m_frame->onRetry = [this] {
        if (onRetry)
            onRetry();
    };
    m_picker->onSelectLanguage = [this](const TranslationLanguage& language) {
        if (onSelectLanguage)
            onSelectLanguage(language);
    };

    // The field and the view model's search text, both ways.
    connect(m_search, &PWSearchField::textChanged, this, [this](const QString& text) {
        if (m_model.translateSearchText() != text)
            m_model.setTranslateSearchText(text);
    });
    m_notifiers.push_back(m_model.bindableTranslateSearchText().addNotifier([this] {
        if (m_search->text() != m_model.translateSearchText())
            m_search->setText(m_model.translateSearchText());
    }));
    m_notifiers.push_back(m_model.bindableToolStatus().addNotifier([this] { refresh(); }));
    m_notifiers.push_back(m_model.bindableTranslatingLanguage().addNotifier([this] { refresh(); }));
    m_notifiers.push_back(m_model.bindableCapturedText().addNotifier([this] { refresh(); }));
    refresh();
}

TranslateScreen::~TranslateScreen() {
    // The field goes with the children, after this screen's focus flag: untie it first.
    m_search->setExternalFocus(nullptr);
}

void TranslateScreen::refresh() {
    const ToolScreenCard card = translateCard(m_model.toolStatus(), m_model.defaults());
    m_frame->setSelectedText(card.kind == ToolScreenCard::Kind::none ? std::nullopt
                                                                     : m_model.capturedText());
    m_frame->setRetryAvailable(bool(onRetry));
    const std::optional<TranslationLanguage> language = m_model.translatingLanguage();
    m_chip->setVisible(language.has_value());
    if (language) {
        const auto labels = m_chip->findChildren<QLabel*>();
        labels.at(0)->setText(language->flag);
        labels.at(1)->setText(language->name);
    }
    m_frame->setCard(card);
}

void TranslateScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The field has the keys from the moment the screen shows: a key typed as it opens is the
    // start of the search, not lost. Set again on every showing, as the flag may still be set.
    m_searchFocused = false;
    m_searchFocused = true;
}

} // namespace penwick
