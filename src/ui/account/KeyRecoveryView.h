#pragma once

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace penwick {

class KeyRecoveryViewModel;

namespace account {
class Card;
}

// The key-recovery screen laid over the signed-in window: a dimmed backdrop that absorbs clicks
// and a card whose step area follows the model's step. It asks its presenter to remove it by
// calling `onDismiss`.
class KeyRecoveryView final : public QWidget {
    Q_OBJECT
public:
    KeyRecoveryView(KeyRecoveryViewModel& model, std::function<void()> onDismiss,
                    QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void rebuildStep();
    void refreshState();
    void buildOptions();
    void buildBackupRestore();
    void buildRequestConfirm();
    void buildRequestWaiting();
    void buildRequestPassphrase();
    void buildSuccess();

    KeyRecoveryViewModel& m_model;
    std::function<void()> m_onDismiss;
    account::Card* m_card = nullptr;
    QWidget* m_stepArea = nullptr;
    QVBoxLayout* m_step = nullptr;
    bool m_appeared = false;
};

} // namespace penwick
