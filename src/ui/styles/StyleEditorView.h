#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace penwick {

class StyleEditorModel;

// The style editor laid over the whole main window: a dimmed backdrop under a white sheet with
// the style's name field, its sample count, the samples one under another (each with a delete
// button) and Done. It follows its host's size and deletes itself when the model asks to close.
class StyleEditorView final : public QWidget {
    Q_OBJECT
public:
    // `model` is owned by the view from here on.
    StyleEditorView(StyleEditorModel* model, QWidget* host);
    ~StyleEditorView() override;

    StyleEditorModel& model() const { return *m_model; }
    QLineEdit* nameField() const { return m_name; }
    QPushButton* addSampleButton() const { return m_addSample; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();

    StyleEditorModel* m_model;
    QWidget* m_sheet = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_pill = nullptr;
    QLabel* m_limit = nullptr;
    QPushButton* m_addSample = nullptr;
    QLabel* m_failure = nullptr;
    QWidget* m_samples = nullptr;
    QVBoxLayout* m_sampleRows = nullptr;
    QStringList m_shownTexts;
};

} // namespace penwick
