#pragma once

#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;

namespace penwick {

// The line above an editor's text that tells how a paste went when it did not go as plain as
// it looks: while a large paste is read and put in ("Pasting… 40%", with Cancel), and afterwards
// what was left out (the text past the size cap, a formatting that could not be read), with a
// button that closes it. Keyboard reachable; screen readers hear each message.
class PasteNotice final : public QFrame {
    Q_OBJECT
public:
    explicit PasteNotice(QWidget* parent = nullptr);

    // While a paste is under way: `text`, and Cancel calls `cancel`.
    void showProgress(const QString& text, std::function<void()> cancel);
    // Once it is over: `text`, until closed (or the next paste).
    void showMessage(const QString& text);
    QString text() const;
    bool offersCancel() const;
    // The Cancel or Close button, as the user presses it.
    void press();

Q_SIGNALS:
    void shownChanged();

private:
    QLabel* m_label;
    QPushButton* m_button;
    std::function<void()> m_cancel;
};

} // namespace penwick
