#include "ui/account/KeyRecoveryView.h"

#include "organizations/KeyRecoveryService.h"
#include "ui/account/AccountWidgets.h"
#include "ui/account/KeyRecoveryViewModel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace penwick {

using namespace account;
using Step = KeyRecoveryViewModel::RecoveryStep;

namespace {
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (QLayout* child = item->layout()) {
            clearLayout(child);
        }
        delete item;
    }
}

template <typename Operation> void run(KeyRecoveryViewModel& model, Operation operation) {
    spawn([model = QPointer<KeyRecoveryViewModel>(&model), operation]() -> Task<void> {
        if (model) {
            co_await (model.data()->*operation)();
        }
    });
}

QLabel* leftLabel(const QString& text, qreal size, QFont::Weight weight, const char* color,
                  QWidget* parent) {
    QLabel* label = makeLabel(text, size, weight, hex(color), parent);
    label->setAlignment(Qt::AlignLeft);
    label->setWordWrap(true);
    return label;
}

QPushButton* primaryButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    ButtonLook look;
    look.fill = hex("007AFF");
    look.text = Qt::white;
    look.radius = 8;
    look.height = 36;
    look.fontSize = 13;
    look.horizontalPadding = 24;
    look.disabledFill = QColor(0x00, 0x7A, 0xFF, 128);
    look.disabledText = Qt::white;
    styleButton(button, look);
    return button;
}
} // namespace

KeyRecoveryView::KeyRecoveryView(KeyRecoveryViewModel& model, std::function<void()> onDismiss,
                                 QWidget* parent)
    : QWidget(parent), m_model(model), m_onDismiss(std::move(onDismiss)) {
    auto* outer = new QVBoxLayout(this);
    outer->addStretch(1);
    m_card = new Card(440, 0, 12, 0, this);
    outer->addWidget(m_card, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    auto* header = new QWidget(m_card);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 18, 24, 18);
    headerRow->addWidget(new SymbolView(QStringLiteral("key.fill"), 16, hex("007AFF"), header));
    headerRow->addWidget(
        makeLabel(QStringLiteral("Key Recovery"), 15, QFont::DemiBold, hex("1D1D1F"), header));
    headerRow->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("\u2715"), header);
    close->setObjectName(QStringLiteral("keyRecovery_close"));
    close->setAccessibleName(QStringLiteral("Close"));
    ButtonLook closeLook;
    closeLook.fill = hex("F2F3F5");
    closeLook.text = hex("86868B");
    closeLook.radius = 14;
    closeLook.height = 28;
    closeLook.fontSize = 12;
    closeLook.horizontalPadding = 0;
    styleButton(close, closeLook);
    close->setFixedWidth(28);
    connect(close, &QPushButton::clicked, this, [this] {
        m_model.close();
        if (m_onDismiss) {
            m_onDismiss();
        }
    });
    headerRow->addWidget(close);
    m_card->content()->addWidget(header);
    auto* divider = new QWidget(m_card);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background:#E5E5EA;"));
    m_card->content()->addWidget(divider);
    m_stepArea = new QWidget(m_card);
    m_step = new QVBoxLayout(m_stepArea);
    m_step->setContentsMargins(24, 24, 24, 24);
    m_step->setSpacing(16);
    m_card->content()->addWidget(m_stepArea);

    connect(&m_model, &KeyRecoveryViewModel::stepChanged, this, &KeyRecoveryView::rebuildStep);
    KeyRecoveryService& service = m_model.recoveryService();
    for (auto signal :
         {&KeyRecoveryService::hasBackupChanged, &KeyRecoveryService::pendingRequestChanged,
          &KeyRecoveryService::isLoadingChanged, &KeyRecoveryService::errorMessageChanged}) {
        connect(&service, signal, this, &KeyRecoveryView::refreshState);
    }
    for (auto signal :
         {&KeyRecoveryViewModel::backupPasswordChanged, &KeyRecoveryViewModel::passphraseChanged,
          &KeyRecoveryViewModel::noticeChanged}) {
        connect(&m_model, signal, this, &KeyRecoveryView::refreshState);
    }
    rebuildStep();
}

void KeyRecoveryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_appeared) {
        m_appeared = true;
        run(m_model, &KeyRecoveryViewModel::appear);
    }
}

void KeyRecoveryView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, int(255 * 0.4)));
}

void KeyRecoveryView::mousePressEvent(QMouseEvent* event) {
    // The backdrop absorbs the click; it does not close the screen.
    event->accept();
}

void KeyRecoveryView::rebuildStep() {
    clearLayout(m_step);
    switch (m_model.step()) {
    case Step::options:
        buildOptions();
        break;
    case Step::backupRestore:
        buildBackupRestore();
        break;
    case Step::requestConfirm:
        buildRequestConfirm();
        break;
    case Step::requestWaiting:
        buildRequestWaiting();
        break;
    case Step::requestPassphrase:
        buildRequestPassphrase();
        break;
    case Step::success:
        buildSuccess();
        break;
    }
    refreshState();
}

void KeyRecoveryView::buildOptions() {
    auto* icon =
        new SymbolView(QStringLiteral("exclamationmark.lock.fill"), 28, hex("FF9500"), m_stepArea);
    m_step->addWidget(icon, 0, Qt::AlignHCenter);
    m_step->addWidget(makeLabel(QStringLiteral("Encryption Key Missing"), 15, QFont::DemiBold,
                                hex("1D1D1F"), m_stepArea));
    m_step->addWidget(makeParagraph(QStringLiteral("Your encryption key for this workspace is not "
                                                   "available. Choose a recovery method below."),
                                    13, hex("86868B"), 320, m_stepArea),
                      0, Qt::AlignHCenter);
    auto addCard = [this](const QString& name, const QString& title, const QString& subtitle,
                          Step target) {
        auto* card = new QPushButton(QStringLiteral("%1\n%2").arg(title, subtitle), m_stepArea);
        card->setObjectName(name);
        ButtonLook look;
        look.fill = hex("F9F9FB");
        look.text = hex("1D1D1F");
        look.border = hex("E5E5EA");
        look.height = 62;
        look.fontSize = 13;
        look.weight = QFont::Normal;
        styleButton(card, look);
        card->setStyleSheet(card->styleSheet() +
                            QStringLiteral("QAbstractButton{text-align:left;padding-left:16px;}"));
        connect(card, &QPushButton::clicked, this, [this, target] { m_model.setStep(target); });
        m_step->addWidget(card);
        return card;
    };
    QPushButton* backup = addCard(
        QStringLiteral("keyRecovery_backupCard"), QStringLiteral("Restore from Backup"),
        QStringLiteral("Use your backup password to restore your key"), Step::backupRestore);
    backup->setVisible(m_model.recoveryService().hasBackup());
    addCard(QStringLiteral("keyRecovery_requestCard"), QStringLiteral("Request from Admin"),
            QStringLiteral("Ask an admin to securely share the key with you"),
            Step::requestConfirm);
}

void KeyRecoveryView::buildBackupRestore() {
    auto* back = new QPushButton(QStringLiteral("\u2039 Back"), m_stepArea);
    styleLinkButton(back, hex("007AFF"), 12, QFont::Medium);
    connect(back, &QPushButton::clicked, &m_model, &KeyRecoveryViewModel::backToOptions);
    m_step->addWidget(back, 0, Qt::AlignLeft);
    m_step->addWidget(leftLabel(QStringLiteral("Restore from Backup"), 15, QFont::DemiBold,
                                "1D1D1F", m_stepArea));
    m_step->addWidget(leftLabel(QStringLiteral("Enter the backup password you set when creating "
                                               "the key backup."),
                                13, QFont::Normal, "86868B", m_stepArea));
    m_step->addWidget(
        leftLabel(QStringLiteral("Backup Password"), 11, QFont::Medium, "6E6E73", m_stepArea));
    auto* field = new QLineEdit(m_stepArea);
    field->setObjectName(QStringLiteral("keyRecovery_field"));
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(QStringLiteral("Enter your backup password"));
    field->setText(m_model.backupPassword());
    connect(field, &QLineEdit::textEdited, &m_model, &KeyRecoveryViewModel::setBackupPassword);
    m_step->addWidget(field);
    m_step->addWidget(new MessageRow(QStringLiteral("exclamationmark.circle.fill"), hex("FF3B30"),
                                     hex("FFEBEE"), 6, m_stepArea));
    auto* action = primaryButton(QStringLiteral("Restore Key"), m_stepArea);
    action->setObjectName(QStringLiteral("keyRecovery_action"));
    connect(action, &QPushButton::clicked, this,
            [this] { run(m_model, &KeyRecoveryViewModel::restoreFromBackup); });
    m_step->addWidget(action, 0, Qt::AlignRight);
}

void KeyRecoveryView::buildRequestConfirm() {
    auto* back = new QPushButton(QStringLiteral("\u2039 Back"), m_stepArea);
    styleLinkButton(back, hex("007AFF"), 12, QFont::Medium);
    connect(back, &QPushButton::clicked, &m_model, &KeyRecoveryViewModel::backToOptions);
    m_step->addWidget(back, 0, Qt::AlignLeft);
    m_step->addWidget(leftLabel(QStringLiteral("Request Key from Admin"), 15, QFont::DemiBold,
                                "1D1D1F", m_stepArea));
    m_step->addWidget(leftLabel(
        QStringLiteral("An admin will be notified that you need the encryption key. They'll "
                       "create a shared passphrase and let you know out-of-band (e.g., in person, "
                       "via chat)."),
        13, QFont::Normal, "86868B", m_stepArea));
    m_step->addWidget(
        leftLabel(QStringLiteral("Reason (optional)"), 11, QFont::Medium, "6E6E73", m_stepArea));
    auto* field = new QLineEdit(m_stepArea);
    field->setObjectName(QStringLiteral("keyRecovery_reason"));
    field->setPlaceholderText(QStringLiteral("e.g., New computer, reinstalled OS"));
    field->setText(m_model.requestReason());
    styleField(field, Qt::white, hex("DDDDE1"), 8, 36, 13);
    connect(field, &QLineEdit::textEdited, &m_model, &KeyRecoveryViewModel::setRequestReason);
    m_step->addWidget(field);
    m_step->addWidget(new MessageRow(QStringLiteral("exclamationmark.circle.fill"), hex("FF3B30"),
                                     hex("FFEBEE"), 6, m_stepArea));
    auto* action = primaryButton(QStringLiteral("Send Request"), m_stepArea);
    action->setObjectName(QStringLiteral("keyRecovery_action"));
    connect(action, &QPushButton::clicked, this,
            [this] { run(m_model, &KeyRecoveryViewModel::requestKey); });
    m_step->addWidget(action, 0, Qt::AlignRight);
}

void KeyRecoveryView::buildRequestWaiting() {
    m_step->addWidget(new BusyIndicator(24, hex("86868B"), m_stepArea), 0, Qt::AlignHCenter);
    m_step->addWidget(makeLabel(QStringLiteral("Waiting for Admin"), 15, QFont::DemiBold,
                                hex("1D1D1F"), m_stepArea));
    m_step->addWidget(makeParagraph(QStringLiteral("Your request has been sent. An admin needs to "
                                                   "approve it and share a passphrase with you. "
                                                   "This screen will update automatically."),
                                    13, hex("86868B"), 320, m_stepArea),
                      0, Qt::AlignHCenter);
    auto* badge =
        new MessageRow(QStringLiteral("clock.fill"), hex("FF9500"), hex("FFF4E5"), 8, m_stepArea);
    badge->setMessage(QStringLiteral("Request pending"));
    badge->setProperty("keep", true);
    m_step->addWidget(badge, 0, Qt::AlignHCenter);
}

void KeyRecoveryView::buildRequestPassphrase() {
    m_step->addWidget(leftLabel(QStringLiteral("Enter Shared Passphrase"), 15, QFont::DemiBold,
                                "1D1D1F", m_stepArea));
    m_step->addWidget(leftLabel(QStringLiteral("Your admin has approved the request. Enter the "
                                               "shared passphrase they gave you to decrypt the "
                                               "key."),
                                13, QFont::Normal, "86868B", m_stepArea));
    auto* approved = new MessageRow(QStringLiteral("checkmark.circle.fill"), hex("34C759"),
                                    hex("E6F7EE"), 8, m_stepArea);
    approved->setMessage(QStringLiteral("Request approved by admin"));
    approved->setProperty("keep", true);
    m_step->addWidget(approved);
    m_step->addWidget(
        leftLabel(QStringLiteral("Shared Passphrase"), 11, QFont::Medium, "6E6E73", m_stepArea));
    auto* field = new QLineEdit(m_stepArea);
    field->setObjectName(QStringLiteral("keyRecovery_field"));
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(QStringLiteral("Enter the passphrase from your admin"));
    field->setText(m_model.passphrase());
    connect(field, &QLineEdit::textEdited, &m_model, &KeyRecoveryViewModel::setPassphrase);
    m_step->addWidget(field);
    m_step->addWidget(leftLabel(QStringLiteral("The passphrase should be at least %1 characters")
                                    .arg(KeyRecoveryViewModel::kMinimumPassphraseLength),
                                10, QFont::Normal, "AEAEB2", m_stepArea));
    QLabel* attempts = leftLabel(QString(), 10, QFont::Medium, "FF9500", m_stepArea);
    attempts->setObjectName(QStringLiteral("keyRecovery_attempts"));
    m_step->addWidget(attempts);
    m_step->addWidget(new MessageRow(QStringLiteral("exclamationmark.circle.fill"), hex("FF3B30"),
                                     hex("FFEBEE"), 6, m_stepArea));
    auto* locked =
        new MessageRow(QStringLiteral("lock.fill"), hex("FF3B30"), hex("FFEBEE"), 6, m_stepArea);
    locked->setObjectName(QStringLiteral("keyRecovery_locked"));
    m_step->addWidget(locked);
    auto* action = primaryButton(QStringLiteral("Recover Key"), m_stepArea);
    action->setObjectName(QStringLiteral("keyRecovery_action"));
    connect(action, &QPushButton::clicked, this,
            [this] { run(m_model, &KeyRecoveryViewModel::submitPassphrase); });
    m_step->addWidget(action, 0, Qt::AlignRight);
}

void KeyRecoveryView::buildSuccess() {
    auto* icon =
        new SymbolView(QStringLiteral("checkmark.circle.fill"), 32, hex("34C759"), m_stepArea);
    icon->setBacking(SymbolView::Backing::circle, hex("E6F7EE"), 56);
    m_step->addWidget(icon, 0, Qt::AlignHCenter);
    m_step->addWidget(
        makeLabel(QStringLiteral("Key Recovered"), 15, QFont::DemiBold, hex("1D1D1F"), m_stepArea));
    m_step->addWidget(makeParagraph(QStringLiteral("Your encryption key has been restored. "
                                                   "Templates will be decrypted automatically."),
                                    13, hex("86868B"), 320, m_stepArea),
                      0, Qt::AlignHCenter);
    auto* notice = new MessageRow(QStringLiteral("exclamationmark.circle.fill"), hex("FF9500"),
                                  hex("FFF4E5"), 6, m_stepArea);
    notice->setObjectName(QStringLiteral("keyRecovery_notice"));
    m_step->addWidget(notice);
    auto* done = primaryButton(QStringLiteral("Done"), m_stepArea);
    done->setObjectName(QStringLiteral("keyRecovery_done"));
    connect(done, &QPushButton::clicked, this, [this] {
        m_model.finishRecovery();
        if (m_onDismiss) {
            m_onDismiss();
        }
    });
    m_step->addWidget(done, 0, Qt::AlignHCenter);
}

void KeyRecoveryView::refreshState() {
    const KeyRecoveryService& service = m_model.recoveryService();
    const Step step = m_model.step();
    const bool hasError = service.errorMessage().has_value();
    for (auto* row : m_stepArea->findChildren<MessageRow*>(Qt::FindDirectChildrenOnly)) {
        if (row->property("keep").toBool()) {
            continue;
        }
        if (row->objectName() == QLatin1String("keyRecovery_locked")) {
            row->setMessage(m_model.isRequestLocked()
                                ? std::optional(QStringLiteral(
                                      "Request locked. Ask your admin to re-fulfill with a new "
                                      "passphrase."))
                                : std::nullopt);
        } else if (row->objectName() == QLatin1String("keyRecovery_notice")) {
            row->setMessage(m_model.notice());
        } else {
            row->setMessage(service.errorMessage());
        }
    }
    if (auto* field = m_stepArea->findChild<QLineEdit*>(QStringLiteral("keyRecovery_field"))) {
        const QString& typed =
            step == Step::backupRestore ? m_model.backupPassword() : m_model.passphrase();
        if (field->text() != typed) {
            field->setText(typed);
        }
        styleField(field, Qt::white, hasError ? hex("FF3B30") : hex("DDDDE1"), 8, 36, 13);
    }
    if (auto* attempts = m_stepArea->findChild<QLabel*>(QStringLiteral("keyRecovery_attempts"))) {
        const auto left = m_model.attemptsRemaining();
        attempts->setVisible(left.has_value());
        attempts->setText(left ? QStringLiteral("%1 attempt(s) remaining").arg(*left) : QString());
    }
    if (auto* backup =
            m_stepArea->findChild<QPushButton*>(QStringLiteral("keyRecovery_backupCard"))) {
        backup->setVisible(service.hasBackup());
    }
    if (auto* action = m_stepArea->findChild<QPushButton*>(QStringLiteral("keyRecovery_action"))) {
        switch (step) {
        case Step::backupRestore:
            action->setEnabled(m_model.canRestore());
            break;
        case Step::requestConfirm:
            action->setEnabled(m_model.canRequest());
            break;
        case Step::requestPassphrase:
            action->setEnabled(m_model.canRecover());
            break;
        default:
            break;
        }
    }
    m_card->adjustSize();
}

} // namespace penwick
