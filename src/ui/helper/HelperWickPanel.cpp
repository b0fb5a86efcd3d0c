#include "ui/helper/HelperWickPanel.h"

#include "helper/HelperWickViewModel.h"
#include "model/Template.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace penwick {

namespace {
constexpr int kPanelWidth = 560;
constexpr int kPanelHeight = 380;
} // namespace

HelperWickPanel::HelperWickPanel(HelperWickViewModel& model,
                                 HelperWickCoordinator::PanelCallbacks callbacks,
                                 const Options& options, QWidget* parent)
    : PWFloatingPanelBase(options, parent), m_model(model), m_callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("helper_wick_panel"));
    setWindowTitle(QStringLiteral("Penwick Helper"));
    setAutoFillBackground(true);
    resize(kPanelWidth, kPanelHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("helper_search_field"));
    m_search->setPlaceholderText(QStringLiteral("Search templates"));
    m_search->setClearButtonEnabled(true);
    m_search->installEventFilter(this);
    layout->addWidget(m_search);

    m_captured = new QLabel(this);
    m_captured->setObjectName(QStringLiteral("helper_captured_text"));
    m_captured->setWordWrap(true);
    m_captured->setTextFormat(Qt::PlainText);
    layout->addWidget(m_captured);

    auto* tools = new QHBoxLayout;
    m_fixGrammar = new QPushButton(QStringLiteral("Fix Grammar"), this);
    m_fixGrammar->setObjectName(QStringLiteral("helper_fix_grammar"));
    m_languages = new QComboBox(this);
    m_languages->setObjectName(QStringLiteral("helper_translate_language"));
    for (const TranslationLanguage& language : TranslationLanguage::all())
        m_languages->addItem(language.flag + QLatin1Char(' ') + language.name, language.id);
    m_translate = new QPushButton(QStringLiteral("Translate"), this);
    m_translate->setObjectName(QStringLiteral("helper_translate"));
    tools->addWidget(m_fixGrammar);
    tools->addStretch();
    tools->addWidget(m_languages);
    tools->addWidget(m_translate);
    layout->addLayout(tools);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("helper_template_list"));
    m_list->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_list, 1);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("helper_tool_status"));
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText);
    layout->addWidget(m_status);
    m_copied = new QLabel(QStringLiteral("Copied"), this);
    m_copied->setObjectName(QStringLiteral("helper_copied_confirmation"));
    m_copied->setVisible(false);
    layout->addWidget(m_copied);

    // Search text both ways: typing writes it, a reset of the model clears the field.
    connect(m_search, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model.setSearchText(text); });
    m_notifiers.push_back(m_model.bindableSearchText().addNotifier([this] {
        if (m_search->text() != m_model.searchText())
            m_search->setText(m_model.searchText());
        refreshTemplates();
    }));
    m_notifiers.push_back(
        m_model.bindableActiveSection().addNotifier([this] { refreshTemplates(); }));
    m_notifiers.push_back(
        m_model.bindableSelectedIndex().addNotifier([this] { refreshTemplates(); }));
    m_notifiers.push_back(
        m_model.bindableAllTemplates().addNotifier([this] { refreshTemplates(); }));
    m_notifiers.push_back(m_model.bindableCapturedText().addNotifier([this] { refreshTools(); }));
    m_notifiers.push_back(m_model.bindableToolStatus().addNotifier([this] { refreshTools(); }));
    m_notifiers.push_back(m_model.bindableShowCopiedConfirmation().addNotifier(
        [this] { m_copied->setVisible(m_model.showCopiedConfirmation()); }));
    connect(&m_model, &HelperWickViewModel::fixGrammarStateChanged, this, [this] {
        if (FixGrammarState* state = m_model.fixGrammarState())
            connect(
                state, &FixGrammarState::statusChanged, this, [this] { refreshTools(); },
                Qt::UniqueConnection);
        refreshTools();
    });

    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        m_model.bindableSelectedIndex().setValue(m_list->row(item));
        chooseSelected();
    });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        m_model.bindableSelectedIndex().setValue(m_list->row(item));
        chooseSelected();
    });
    connect(m_fixGrammar, &QPushButton::clicked, this, [this] {
        m_model.activateFixGrammar();
        if (m_callbacks.onFixGrammarRequested)
            m_callbacks.onFixGrammarRequested();
    });
    connect(m_translate, &QPushButton::clicked, this, [this] {
        const int index = m_languages->currentIndex();
        const auto& all = TranslationLanguage::all();
        if (index < 0 || index >= all.size())
            return;
        m_model.activateTranslate();
        if (m_callbacks.onTranslateLanguageSelected)
            m_callbacks.onTranslateLanguageSelected(all.at(index));
    });
    refreshTemplates();
    refreshTools();
}

HelperWickPanel::~HelperWickPanel() = default;

TemplateList HelperWickPanel::visibleTemplates() const {
    // A selection was captured: the section is the tools, yet a template can still replace it.
    if (!m_model.searchText().isEmpty())
        return m_model.filteredBySearch(m_model.allTemplates());
    TemplateList items = m_model.templatesForActiveSection();
    return items.empty() ? m_model.allTemplates() : items;
}

void HelperWickPanel::refreshTemplates() {
    const TemplateList items = visibleTemplates();
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    for (const auto& item : items) {
        auto* row = new QListWidgetItem(item->title(), m_list);
        row->setToolTip(item->body().left(200));
    }
    const int selected = m_model.selectedIndex();
    if (selected >= 0 && selected < m_list->count())
        m_list->setCurrentRow(selected);
}

void HelperWickPanel::refreshTools() {
    const QString captured = m_model.capturedText().value_or(QString());
    m_captured->setVisible(!captured.isEmpty());
    m_captured->setText(captured.left(160));
    m_fixGrammar->setEnabled(!captured.isEmpty());
    m_translate->setEnabled(!captured.isEmpty());
    m_languages->setEnabled(!captured.isEmpty());
    QString status;
    const HelperWickToolStatus tool = m_model.toolStatus();
    if (tool.kind == HelperWickToolStatus::Kind::translating)
        status = QStringLiteral("Translating…");
    else if (tool.kind == HelperWickToolStatus::Kind::completed ||
             tool.kind == HelperWickToolStatus::Kind::failed)
        status = tool.text;
    if (FixGrammarState* state = m_model.fixGrammarState()) {
        const FixGrammarStatus fix = state->status();
        if (fix.kind == FixGrammarStatus::Kind::processing)
            status = QStringLiteral("Fixing grammar…");
        else
            status = fix.text;
    }
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
}

void HelperWickPanel::chooseSelected() {
    const TemplateList items = visibleTemplates();
    const int index = m_model.selectedIndex();
    std::shared_ptr<Template> chosen = (index >= 0 && index < int(items.size()))
                                           ? items.at(std::size_t(index))
                                           : m_model.selectedTemplate();
    if (chosen && m_callbacks.onSelect)
        m_callbacks.onSelect(chosen);
}

void HelperWickPanel::moveSelection(int delta) {
    const int count = m_list->count();
    if (count == 0)
        return;
    const int next = std::clamp(m_model.selectedIndex() + delta, 0, count - 1);
    m_model.bindableSelectedIndex().setValue(next);
}

bool HelperWickPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
            moveSelection(-1);
            return true;
        case Qt::Key_Down:
            moveSelection(1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            chooseSelected();
            return true;
        case Qt::Key_Escape:
            return controller().handleEscape();
        default:
            break;
        }
    }
    return PWFloatingPanelBase::eventFilter(watched, event);
}

// --- The backdrop.

namespace {

class DimmingBackdrop final : public QWidget {
public:
    explicit DimmingBackdrop(const QRect& area)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput) {
        setObjectName(QStringLiteral("helper_dimming_window"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(area);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 46));
    }
};

} // namespace

ScreenDimmingWindows::ScreenDimmingWindows(std::function<bool()> canBlend, QObject* parent)
    : QObject(parent), m_canBlend(std::move(canBlend)) {}

ScreenDimmingWindows::~ScreenDimmingWindows() {
    for (const auto& window : m_windows)
        delete window.data();
}

void ScreenDimmingWindows::showAll() {
    dismissAll();
    if (!m_canBlend || !m_canBlend())
        return;
    for (const QScreen* screen : QGuiApplication::screens()) {
        auto* window = new DimmingBackdrop(screen->geometry());
        window->show();
        m_windows.append(window);
    }
}

void ScreenDimmingWindows::dismissAll() {
    for (const auto& window : m_windows) {
        if (window) {
            window->hide();
            window->deleteLater();
        }
    }
    m_windows.clear();
}

int ScreenDimmingWindows::visibleCount() const {
    int count = 0;
    for (const auto& window : m_windows)
        count += window && window->isVisible() ? 1 : 0;
    return count;
}

} // namespace penwick
