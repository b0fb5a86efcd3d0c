#pragma once

#include <QProperty>
#include <QPropertyNotifier>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace penwick {

class CollectionDraft;
class LibraryButton;
class PWColorSliderBar;

// A tile turned into a small form: the name field, the palette slider, a line for a refusal and
// Cancel with Save (or Create). Return saves, Escape cancels. It shows the draft it is given and
// hands every edit to it.
class CollectionEditorWidget final : public QWidget {
    Q_OBJECT
public:
    CollectionEditorWidget(QWidget* parent = nullptr);

    // Binds to `draft` with `commitLabel` ("Save", "Create") and the identifier prefix of the
    // tile; `commit` and `cancel` run the draft's own steps.
    void bind(CollectionDraft* draft, const QString& commitLabel, const QString& prefix,
              std::function<void()> commit, std::function<void()> cancel);
    CollectionDraft* draft() const { return m_draft; }
    QLineEdit* nameField() const { return m_name; }
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void runCallback(const std::function<void()>& callback);
    CollectionDraft* m_draft = nullptr;
    QLineEdit* m_name = nullptr;
    // The slider's place, kept in step with the draft both ways.
    QProperty<qreal> m_fraction{0.5};
    QPropertyNotifier m_fractionNotifier;
    PWColorSliderBar* m_slider = nullptr;
    QLabel* m_error = nullptr;
    LibraryButton* m_cancel = nullptr;
    LibraryButton* m_commit = nullptr;
    std::function<void()> m_onCommit;
    std::function<void()> m_onCancel;
    QMetaObject::Connection m_connection;
};

} // namespace penwick
