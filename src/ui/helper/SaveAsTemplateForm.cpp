#include "ui/helper/SaveAsTemplateForm.h"

#include "helper/HelperWickViewModel.h"
#include "helper/SaveAsTemplateState.h"
#include "model/TemplateCategory.h"
#include "palette/ThemeColors.h"
#include "ui/helper/HelperToolModels.h"
#include "ui/helper/HelperToolWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace penwick {

namespace {

namespace Rules = SaveAsTemplateRules;

constexpr int kFieldWidth = 340;
constexpr int kStripWidth = 380;

QColor hex(const QString& text, qreal opacity = 1) {
    QColor color = colorFromHex(text);
    color.setAlphaF(opacity);
    return color;
}

QFont systemFont(int size, QFont::Weight weight = QFont::Normal) {
    QFont font;
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

// A white rounded box with a one-point border, red while in error.
class FieldBox final : public QWidget {
public:
    FieldBox(int height, QWidget* parent) : QWidget(parent) { setFixedSize(kFieldWidth, height); }
    void setError(bool error) {
        if (m_error == error)
            return;
        m_error = error;
        update();
    }
    bool isError() const { return m_error; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(shape, Qt::white);
        p.setPen(QPen(m_error ? QColor(Qt::red) : hex(QStringLiteral("E5E5EA")), 1));
        p.drawPath(shape);
    }

private:
    bool m_error = false;
};

QLineEdit* plainField(int size, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setFrame(false);
    field->setFont(systemFont(size));
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, hex(QStringLiteral("1D1D1F")));
    palette.setColor(QPalette::PlaceholderText, hex(QStringLiteral("AEAEB2")));
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    return field;
}

void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The clear button of the keyword box.
class ClearButton final : public PWControl {
public:
    explicit ClearButton(QWidget* parent) : PWControl(parent) {
        setFixedSize(14, 14);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintHelperIcon(p, QRectF(1.5, 1.5, 11, 11), QStringLiteral("xmark.circle.fill"),
                        hex(QStringLiteral("AEAEB2")));
    }
};

// The check mark on its pale green disc.
class SuccessMark final : public QWidget {
public:
    explicit SuccessMark(QWidget* parent) : QWidget(parent) { setFixedSize(48, 48); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(hex(QStringLiteral("34C759"), 0.1));
        p.drawEllipse(QRectF(rect()));
        paintHelperIcon(p, QRectF(14, 14, 20, 20), QStringLiteral("checkmark"),
                        hex(QStringLiteral("34C759")));
    }
};

} // namespace

// --- Chip.

SaveAsTemplateChip::SaveAsTemplateChip(const QString& name, const QString& colorHex,
                                       QWidget* parent)
    : PWControl(parent), m_name(name), m_color(colorFromHex(colorHex)) {
    setIdentifier(helperWickId(QStringLiteral("save-as-template.chip.") + name));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SaveAsTemplateChip::setChosen(bool chosen) {
    if (m_chosen == chosen)
        return;
    m_chosen = chosen;
    setSelected(chosen);
    updateGeometry();
    update();
}

QSize SaveAsTemplateChip::sizeHint() const {
    const QFont font = m_chosen ? systemFont(12, QFont::DemiBold) : systemFont(11, QFont::Medium);
    const QFontMetrics metrics(font);
    const int dot = m_chosen ? 7 : 6;
    const int spacing = m_chosen ? 6 : 5;
    const int h = m_chosen ? 14 : 12;
    const int v = m_chosen ? 7 : 6;
    return {h + dot + spacing + metrics.horizontalAdvance(m_name) + h + 2,
            v + metrics.height() + v + 2};
}

void SaveAsTemplateChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    QColor fill = m_color;
    fill.setAlphaF(m_chosen ? 0.08 : 0.04);
    p.fillPath(capsule, Qt::white);
    p.fillPath(capsule, fill);
    p.setPen(QPen(m_chosen ? m_color : hex(QStringLiteral("E5E5EA")), m_chosen ? 1.5 : 1));
    p.drawPath(capsule);
    const int dot = m_chosen ? 7 : 6;
    const qreal left = box.left() + (m_chosen ? 14 : 12) - 1;
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    p.drawEllipse(QRectF(left, box.center().y() - dot / 2.0, dot, dot));
    p.setFont(m_chosen ? systemFont(12, QFont::DemiBold) : systemFont(11, QFont::Medium));
    p.setPen(m_chosen ? hex(QStringLiteral("1D1D1F")) : hex(QStringLiteral("6E6E73")));
    p.drawText(QRectF(left + dot + (m_chosen ? 6 : 5), box.top(), box.width(), box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, m_name);
}

// --- Form.

SaveAsTemplateForm::SaveAsTemplateForm(HelperWickViewModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: the tool's title in the middle, back and close at the edges, a line below.
    auto* header = new QWidget(this);
    header->setFixedHeight(44);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 0, 12, 0);
    auto* back = new HelperBackButton(helperWickId(u"save-as-template.back"), header);
    headerRow->addWidget(back);
    headerRow->addStretch(1);
    headerRow->addWidget(new HelperIconView(QStringLiteral("Icons/file-plus"),
                                            hex(QStringLiteral("007AFF")), {16, 16}, header));
    headerRow->addSpacing(6);
    headerRow->addWidget(helperLabel(QStringLiteral("Save as Text Template"), 14, QFont::DemiBold,
                                     QStringLiteral("1D1D1F"), header));
    headerRow->addStretch(1);
    auto* close = new HelperCloseButton(QStringLiteral("E5E5EA"), header);
    headerRow->addWidget(close);
    column->addWidget(header);
    auto* line = new QWidget(this);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, hex(QStringLiteral("F0F0F0")));
    line->setPalette(linePalette);
    column->addWidget(line);

    // The form.
    m_form = new QWidget(this);
    m_form->setObjectName(helperWickId(u"save-as-template.form"));
    auto* formColumn = new QVBoxLayout(m_form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(0);
    m_row = new ToolSelectedTextRow(m_form);
    formColumn->addWidget(m_row);
    auto* sections = new QVBoxLayout;
    sections->setContentsMargins(0, 24, 0, 18);
    sections->setSpacing(18);
    formColumn->addLayout(sections);

    auto* nameSection = new QVBoxLayout;
    nameSection->setSpacing(6);
    m_nameBox = new FieldBox(40, m_form);
    auto* nameRow = new QHBoxLayout(m_nameBox);
    nameRow->setContentsMargins(14, 0, 14, 0);
    m_name = plainField(14, m_nameBox);
    m_name->setObjectName(helperWickId(u"save-as-template.name-field"));
    m_name->setAccessibleName(QStringLiteral("Template name"));
    nameRow->addWidget(m_name);
    nameSection->addWidget(m_nameBox, 0, Qt::AlignHCenter);
    m_nameError = helperLabel(SaveAsTemplateState::nameRequiredText(), 10, QFont::Normal,
                              QStringLiteral("FF0000"), m_form);
    setTextColor(m_nameError, Qt::red);
    nameSection->addWidget(m_nameError, 0, Qt::AlignHCenter);
    sections->addLayout(nameSection);

    auto* snippetSection = new QVBoxLayout;
    snippetSection->setSpacing(6);
    m_snippetBox = new FieldBox(36, m_form);
    auto* snippetRow = new QHBoxLayout(m_snippetBox);
    snippetRow->setContentsMargins(14, 0, 14, 0);
    snippetRow->setSpacing(6);
    m_prefix = helperLabel(QString(), 14, QFont::Bold, QStringLiteral("9CA0A8"), m_snippetBox);
    snippetRow->addWidget(m_prefix);
    m_snippet = plainField(13, m_snippetBox);
    m_snippet->setObjectName(helperWickId(u"save-as-template.snippet-field"));
    m_snippet->setAccessibleName(QStringLiteral("Snippet keyword"));
    m_snippet->setPlaceholderText(QStringLiteral("snippet keyword (optional)"));
    snippetRow->addWidget(m_snippet, 1);
    m_clear = new ClearButton(m_snippetBox);
    m_clear->setIdentifier(helperWickId(u"save-as-template.snippet-clear-button"));
    m_clear->setAccessibleName(QStringLiteral("Clear snippet keyword"));
    snippetRow->addWidget(m_clear);
    snippetSection->addWidget(m_snippetBox, 0, Qt::AlignHCenter);
    m_snippetMessage = helperLabel(QString(), 11, QFont::Normal, QStringLiteral("6E6E73"), m_form);
    snippetSection->addWidget(m_snippetMessage, 0, Qt::AlignHCenter);
    sections->addLayout(snippetSection);

    // Collections.
    m_noCollections =
        helperLabel(QStringLiteral("Create a collection in Penwick first to save templates."), 11,
                    QFont::Normal, QStringLiteral("6E6E73"), m_form);
    m_noCollections->setWordWrap(true);
    m_noCollections->setAlignment(Qt::AlignCenter);
    m_noCollections->setFixedWidth(320);
    sections->addWidget(m_noCollections, 0, Qt::AlignHCenter);
    m_strip = new QScrollArea(m_form);
    m_strip->setObjectName(helperWickId(u"save-as-template.collections"));
    m_strip->setAccessibleName(QStringLiteral("Collection"));
    m_strip->setFixedWidth(kStripWidth);
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setWidgetResizable(true);
    m_strip->setFocusPolicy(Qt::NoFocus);
    m_strip->viewport()->setAutoFillBackground(false);
    // The row is as wide as the strip (its stretches centre a few chips) or, with more chips than
    // fit, as wide as they need, and the strip scrolls: a fixed width would squeeze them.
    auto* chips = new QWidget;
    m_chipRow = new QHBoxLayout(chips);
    m_chipRow->setContentsMargins(0, 2, 0, 2);
    m_chipRow->setSpacing(6);
    m_strip->setWidget(chips);
    chips->setAutoFillBackground(false);
    sections->addWidget(m_strip, 0, Qt::AlignHCenter);

    auto* saveSection = new QVBoxLayout;
    saveSection->setSpacing(6);
    m_save = new HelperPillButton(QStringLiteral("Save Template"), 13, 9, 22, 8, m_form);
    m_save->setIdentifier(helperWickId(u"save-as-template.save"));
    saveSection->addWidget(m_save, 0, Qt::AlignHCenter);
    m_saveMessage = helperLabel(QString(), 11, QFont::Normal, QStringLiteral("6E6E73"), m_form);
    saveSection->addWidget(m_saveMessage, 0, Qt::AlignHCenter);
    sections->addLayout(saveSection);
    column->addWidget(m_form);

    // Success.
    m_success = new QWidget(this);
    m_success->setObjectName(helperWickId(u"save-as-template.success"));
    auto* successColumn = new QVBoxLayout(m_success);
    successColumn->setContentsMargins(48, 36, 48, 36);
    successColumn->setSpacing(12);
    successColumn->addWidget(new SuccessMark(m_success), 0, Qt::AlignHCenter);
    m_successTitle = helperLabel(QStringLiteral("Template Saved!"), 16, QFont::DemiBold,
                                 QStringLiteral("1D1D1F"), m_success);
    successColumn->addWidget(m_successTitle, 0, Qt::AlignHCenter);
    // A name without spaces wraps inside itself rather than running past the card.
    m_sentence = new HelperWrappingText(13, QStringLiteral("6E6E73"), Qt::AlignHCenter, m_success);
    m_sentence->setFixedWidth(400);
    successColumn->addWidget(m_sentence, 0, Qt::AlignHCenter);
    successColumn->addSpacing(8);
    m_done = new HelperPillButton(QStringLiteral("Done"), 13, 8, 24, 8, m_success);
    m_done->setIdentifier(helperWickId(u"save-as-template.done"));
    successColumn->addWidget(m_done, 0, Qt::AlignHCenter);
    column->addWidget(m_success);

    connect(back, &PWControl::activated, this, [this] {
        if (onBack)
            onBack();
    });
    connect(close, &PWControl::activated, this, [this] {
        if (onDismiss)
            onDismiss();
    });
    connect(m_done, &PWControl::activated, this, [this] {
        if (onDismiss)
            onDismiss();
    });
    connect(m_save, &PWControl::activated, this, [this] {
        if (m_state)
            m_state->advance();
    });
    connect(m_clear, &PWControl::activated, this, [this] {
        if (m_state)
            m_state->setSnippetKeyword(QString());
    });
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_state)
            return;
        // The first keystroke after a refused submit takes the error back.
        if (m_state->showNameError())
            m_state->setShowNameError(false);
        m_state->setName(Rules::clampedName(text));
        if (m_name->text() != m_state->name())
            m_name->setText(m_state->name());
    });
    connect(m_snippet, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_state)
            return;
        m_state->setSnippetKeyword(text);
        if (m_snippet->text() != m_state->snippetKeyword())
            m_snippet->setText(m_state->snippetKeyword());
    });
    connect(&m_model, &HelperWickViewModel::saveTemplateStateChanged, this, [this] { refresh(); });
    connect(&m_model, &HelperWickViewModel::categoriesChanged, this, [this] { refresh(); });
    refresh();
}

SaveAsTemplateForm::~SaveAsTemplateForm() = default;

void SaveAsTemplateForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The name field has the keys from the moment the form shows, so none typed as it opens is
    // lost.
    if (m_form->isVisible())
        m_name->setFocus(Qt::OtherFocusReason);
}

void SaveAsTemplateForm::rebuildChips() {
    for (SaveAsTemplateChip* chip : std::exchange(m_chips, {}))
        delete chip;
    while (QLayoutItem* item = m_chipRow->takeAt(0))
        delete item;
    const auto categories =
        m_state ? m_state->fetchCategories() : std::vector<std::shared_ptr<TemplateCategory>>();
    m_chipRow->addStretch(1);
    for (std::size_t i = 0; i < categories.size(); ++i) {
        auto* chip = new SaveAsTemplateChip(categories[i]->name(), categories[i]->headerColorHex(),
                                            m_strip->widget());
        connect(chip, &PWControl::activated, this, [this, index = int(i)] {
            if (m_state && m_state->categoryIndex() != index)
                m_state->setCategoryIndex(index);
        });
        m_chipRow->addWidget(chip);
        m_chips.append(chip);
    }
    m_chipRow->addStretch(1);
}

void SaveAsTemplateForm::centreChosenChip() {
    if (!m_state)
        return;
    const int index = m_state->categoryIndex();
    if (index < 0 || index >= m_chips.size())
        return;
    SaveAsTemplateChip* chip = m_chips.at(index);
    m_strip->ensureWidgetVisible(chip, (m_strip->viewport()->width() - chip->width()) / 2, 0);
}

void SaveAsTemplateForm::refresh() {
    SaveAsTemplateState* state = m_model.saveTemplateState();
    if (state != m_state) {
        m_state = state;
        m_stateNotifiers.clear();
        if (state) {
            auto redraw = [this] { refresh(); };
            m_stateNotifiers.push_back(state->bindableStep().addNotifier(redraw));
            m_stateNotifiers.push_back(state->bindableName().addNotifier(redraw));
            m_stateNotifiers.push_back(state->bindableSnippetKeyword().addNotifier(redraw));
            m_stateNotifiers.push_back(state->bindableIsSnippetDuplicate().addNotifier(redraw));
            m_stateNotifiers.push_back(state->bindableShowNameError().addNotifier(redraw));
            m_stateNotifiers.push_back(state->bindableShowSaveError().addNotifier(redraw));
            m_stateNotifiers.push_back(state->bindableCategoryIndex().addNotifier([this] {
                refresh();
                centreChosenChip();
            }));
        }
        rebuildChips();
    } else if (state && int(state->fetchCategories().size()) != m_chips.size()) {
        rebuildChips();
    }
    if (!state) {
        m_form->hide();
        m_success->hide();
        return;
    }
    const bool saved = state->step() == SaveAsTemplateState::kSavedStep;
    // The form may come after the screen (its state follows the tool): it takes the keys from
    // then on too.
    const bool formAppears = !saved && m_form->isHidden() && isVisible();
    m_form->setVisible(!saved);
    if (formAppears)
        m_name->setFocus(Qt::OtherFocusReason);
    m_success->setVisible(saved);
    if (saved) {
        m_sentence->setText(Rules::successSentence(state->name(), state->savedCategoryName()));
        return;
    }

    const std::optional<QString> captured = m_model.capturedText();
    m_row->setVisible(captured.has_value());
    if (captured)
        m_row->setText(*captured);

    if (m_name->text() != state->name())
        m_name->setText(state->name());
    m_name->setPlaceholderText(Rules::namePlaceholder(state->showNameError()));
    static_cast<FieldBox*>(m_nameBox)->setError(state->showNameError());
    m_nameError->setVisible(state->showNameError());

    m_prefix->setText(Rules::triggerPrefixText(m_model.defaults()));
    if (m_snippet->text() != state->snippetKeyword())
        m_snippet->setText(state->snippetKeyword());
    m_clear->setVisible(!state->snippetKeyword().isEmpty());
    static_cast<FieldBox*>(m_snippetBox)->setError(Rules::showsSnippetDuplicateError(*state));
    const std::optional<Rules::MessageLine> snippetLine = Rules::snippetMessageLine(*state);
    m_snippetMessage->setVisible(snippetLine.has_value());
    if (snippetLine) {
        m_snippetMessage->setText(snippetLine->text);
        setTextColor(m_snippetMessage,
                     snippetLine->isError ? QColor(Qt::red) : hex(QStringLiteral("6E6E73")));
        m_snippetMessage->setObjectName(
            helperWickId(snippetLine->isError ? u"save-as-template.snippet-duplicate-error"
                                              : u"save-as-template.snippet-format-hint"));
    }

    const bool hasCollections = !state->fetchCategories().empty();
    m_noCollections->setVisible(!hasCollections);
    m_strip->setVisible(hasCollections);
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips.at(i)->setChosen(i == state->categoryIndex());
    if (QWidget* row = m_strip->widget())
        m_strip->setFixedHeight(row->sizeHint().height());

    m_save->setEnabled(!Rules::isSaveDisabled(*state));
    m_save->update();
    const std::optional<Rules::MessageLine> saveLine = Rules::saveMessageLine(*state);
    m_saveMessage->setVisible(saveLine.has_value());
    if (saveLine) {
        m_saveMessage->setText(saveLine->text);
        setTextColor(m_saveMessage,
                     saveLine->isError ? QColor(Qt::red) : hex(QStringLiteral("6E6E73")));
    }
}

QString SaveAsTemplateForm::saveMessage() const {
    return m_saveMessage->isVisibleTo(this) && m_form->isVisibleTo(this) ? m_saveMessage->text()
                                                                         : QString();
}

QString SaveAsTemplateForm::snippetMessage() const {
    return m_snippetMessage->isVisibleTo(this) ? m_snippetMessage->text() : QString();
}

QString SaveAsTemplateForm::nameError() const {
    return m_nameError->isVisibleTo(this) ? m_nameError->text() : QString();
}

QString SaveAsTemplateForm::successText() const {
    return m_success->isVisibleTo(this) ? m_sentence->toPlainText() : QString();
}

bool SaveAsTemplateForm::showsSuccess() const {
    return m_success->isVisibleTo(this);
}

} // namespace penwick
