#include "ui/account/OnboardingView.h"

#include "ui/account/AccountWidgets.h"
#include "ui/account/OnboardingViewModel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace penwick {

using namespace account;

namespace {
// A whole-card button: rounded F8F8FA fill with a hairline, content laid out inside.
class OptionCard final : public QPushButton {
public:
    explicit OptionCard(QWidget* parent) : QPushButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(path, isDown() ? hex("EFEFF2") : hex("F8F8FA"));
        painter.setPen(QPen(hex("E5E5EA"), 1));
        painter.drawPath(path);
        if (hasFocus()) {
            painter.setPen(QPen(hex("007AFF"), 2));
            painter.drawPath(path);
        }
    }
};
} // namespace

OnboardingView::OnboardingView(OnboardingViewModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* backdrop = new AuthBackdrop(this);
    outer->addWidget(backdrop);
    auto* card = new Card(440, 40, 16, 32);
    backdrop->setCard(card);
    QVBoxLayout* content = card->content();

    auto* header = new QVBoxLayout;
    header->setSpacing(12);
    auto* badge = new SymbolView(QStringLiteral("sparkles"), 24, Qt::white, card);
    badge->setBacking(SymbolView::Backing::roundedSquare, hex("FFD54F"), 64, 20);
    badge->setBackingGradient(hex("FFD54F"), hex("FFA726"));
    header->addWidget(badge, 0, Qt::AlignHCenter);
    header->addWidget(
        makeLabel(QStringLiteral("Welcome to Penwick"), 24, QFont::Bold, hex("1D1D1F"), card));
    header->addWidget(makeLabel(QStringLiteral("How would you like to get started?"), 14,
                                QFont::Normal, hex("86868B"), card));
    content->addLayout(header);

    m_choice = new QStackedWidget(card);
    auto* cards = new QWidget(m_choice);
    auto* cardsLayout = new QVBoxLayout(cards);
    cardsLayout->setContentsMargins(0, 0, 0, 0);
    cardsLayout->setSpacing(12);
    cardsLayout->addWidget(
        buildOptionCard(QStringLiteral("building.2"), QStringLiteral("Create an Organization"),
                        QStringLiteral("Set up a workspace for your team with shared templates."),
                        int(OnboardingViewModel::OnboardingOption::createOrg)));
    cardsLayout->addWidget(
        buildOptionCard(QStringLiteral("envelope.open"), QStringLiteral("Join via Invite"),
                        QStringLiteral("Enter an invite code to join an existing organization."),
                        int(OnboardingViewModel::OnboardingOption::joinOrg)));
    m_choice->addWidget(cards);
    m_choice->addWidget(buildForm(QStringLiteral("building.2"), QStringLiteral("Organization Name"),
                                  QStringLiteral("Create"), m_create));
    m_choice->addWidget(buildForm(QStringLiteral("key"), QStringLiteral("Invite Code"),
                                  QStringLiteral("Join"), m_join));
    content->addWidget(m_choice);

    connect(m_create.field, &QLineEdit::textEdited, &m_model, &OnboardingViewModel::setOrgName);
    connect(m_join.field, &QLineEdit::textEdited, &m_model, &OnboardingViewModel::setInviteCode);
    connect(m_create.primary, &QPushButton::clicked, this, [this] {
        spawn([model = QPointer<OnboardingViewModel>(&m_model)]() -> Task<void> {
            if (model) {
                co_await model->createOrganization();
            }
        });
    });
    connect(m_join.primary, &QPushButton::clicked, this, [this] {
        spawn([model = QPointer<OnboardingViewModel>(&m_model)]() -> Task<void> {
            if (model) {
                co_await model->joinOrganization();
            }
        });
    });

    m_error = makeLabel(QString(), 12, QFont::Normal, hex("FF3B30"), card);
    m_error->setWordWrap(true);
    content->addWidget(m_error);
    m_skip = new QPushButton(QStringLiteral("Skip for now \u2014 use Personal workspace"), card);
    m_skip->setObjectName(QStringLiteral("onboarding_skip"));
    styleLinkButton(m_skip, hex("007AFF"), 13, QFont::Normal);
    connect(m_skip, &QPushButton::clicked, &m_model, &OnboardingViewModel::skipToPersonalWorkspace);
    content->addWidget(m_skip, 0, Qt::AlignHCenter);

    for (auto signal :
         {&OnboardingViewModel::selectedOptionChanged, &OnboardingViewModel::orgNameChanged,
          &OnboardingViewModel::inviteCodeChanged, &OnboardingViewModel::isLoadingChanged,
          &OnboardingViewModel::errorMessageChanged}) {
        connect(&m_model, signal, this, &OnboardingView::refresh);
    }
    refresh();
}

QWidget* OnboardingView::buildOptionCard(const QString& symbol, const QString& title,
                                         const QString& description, int option) {
    auto* button = new OptionCard(nullptr);
    button->setObjectName(QStringLiteral("onboarding_card_") + title);
    button->setAccessibleName(title);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    auto* icon = new SymbolView(symbol, 24, Qt::white, button);
    icon->setBacking(SymbolView::Backing::roundedSquare, hex("1A1A1A"), 44, 12);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel* titleLabel = makeLabel(title, 14, QFont::DemiBold, hex("1D1D1F"), button);
    titleLabel->setAlignment(Qt::AlignLeft);
    QLabel* descriptionLabel = makeLabel(description, 12, QFont::Normal, hex("86868B"), button);
    descriptionLabel->setAlignment(Qt::AlignLeft);
    descriptionLabel->setWordWrap(true);
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    descriptionLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(titleLabel);
    texts->addWidget(descriptionLabel);
    row->addLayout(texts, 1);
    row->addWidget(new SymbolView(QStringLiteral("chevron.right"), 12, hex("AEAEB2"), button), 0,
                   Qt::AlignVCenter);
    connect(button, &QPushButton::clicked, this, [this, option] {
        m_model.setSelectedOption(OnboardingViewModel::OnboardingOption(option));
    });
    return button;
}

QWidget* OnboardingView::buildForm(const QString& symbol, const QString& placeholder,
                                   const QString& title, Form& form) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto* fieldRow = new QWidget(page);
    auto* fieldLayout = new QHBoxLayout(fieldRow);
    fieldLayout->setContentsMargins(0, 0, 0, 0);
    fieldLayout->setSpacing(10);
    form.field = new QLineEdit(fieldRow);
    form.field->setPlaceholderText(placeholder);
    form.field->setObjectName(QStringLiteral("onboarding_field_") + placeholder);
    styleField(form.field, hex("F8F8FA"), hex("E5E5EA"), 10, 40, 14);
    fieldLayout->addWidget(new SymbolView(symbol, 14, hex("AEAEB2"), fieldRow));
    fieldLayout->addWidget(form.field, 1);
    layout->addWidget(fieldRow);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* back = new QPushButton(QStringLiteral("Back"), page);
    ButtonLook backLook;
    backLook.fill = hex("F0F0F0");
    backLook.text = hex("6E6E73");
    backLook.height = 38;
    backLook.weight = QFont::Medium;
    styleButton(back, backLook);
    connect(back, &QPushButton::clicked, this, [this] { m_model.setSelectedOption(std::nullopt); });
    form.primary = new QPushButton(title, page);
    form.primary->setObjectName(QStringLiteral("onboarding_button_") + title);
    ButtonLook primaryLook;
    primaryLook.fill = hex("1C1C1E");
    primaryLook.text = Qt::white;
    primaryLook.height = 38;
    primaryLook.disabledFill = QColor(0x1C, 0x1C, 0x1E, 140);
    primaryLook.disabledText = QColor(255, 255, 255, 200);
    styleButton(form.primary, primaryLook);
    auto* spinnerLayout = new QHBoxLayout(form.primary);
    spinnerLayout->setContentsMargins(14, 0, 0, 0);
    form.spinner = new BusyIndicator(14, Qt::white, form.primary);
    spinnerLayout->addWidget(form.spinner, 0, Qt::AlignVCenter);
    spinnerLayout->addStretch(1);
    buttons->addWidget(back, 1);
    buttons->addWidget(form.primary, 1);
    layout->addLayout(buttons);
    return page;
}

void OnboardingView::refresh() {
    const auto option = m_model.selectedOption();
    const bool loading = m_model.isLoading();
    m_choice->setCurrentIndex(!option                                                       ? 0
                              : *option == OnboardingViewModel::OnboardingOption::createOrg ? 1
                                                                                            : 2);
    m_choice->setFixedHeight(m_choice->currentWidget()->sizeHint().height());
    if (m_create.field->text() != m_model.orgName()) {
        m_create.field->setText(m_model.orgName());
    }
    if (m_join.field->text() != m_model.inviteCode()) {
        m_join.field->setText(m_model.inviteCode());
    }
    m_create.primary->setEnabled(!loading && !m_model.orgName().isEmpty());
    m_join.primary->setEnabled(!loading && !m_model.inviteCode().isEmpty());
    m_create.spinner->setVisible(loading);
    m_join.spinner->setVisible(loading);
    m_error->setVisible(m_model.errorMessage().has_value());
    m_error->setText(m_model.errorMessage().value_or(QString()));
    m_skip->setVisible(!option);
}

} // namespace penwick
