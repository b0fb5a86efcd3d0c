#pragma once

#include "editor/core/EditorCollaborators.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace penwick {

class EditorViewAssembly;
class StyleEditorModel;
class StyleSample;
class WickTextView;

// The style editor laid over the whole main window: a dimmed backdrop under a white card whose
// header holds the close control and the sample count against the limit, and whose scrolling body
// holds the style's name and its samples (Add sample first, then each sample numbered, in a
// rich-text pane grown to its text, with an actions menu that deletes it). Without editor
// collaborators the samples are shown read-only. It follows its host's size and deletes
// itself when the model asks to close.
class StyleEditorView final : public QWidget {
    Q_OBJECT
public:
    // `model` is owned by the view from here on.
    StyleEditorView(StyleEditorModel* model, QWidget* host,
                    std::shared_ptr<const EditorCollaborators> editors = nullptr);
    ~StyleEditorView() override;

    StyleEditorModel& model() const { return *m_model; }
    QLineEdit* nameField() const { return m_name; }
    QPushButton* addSampleButton() const { return m_addSample; }
    // The pane of the sample at `index` (0-based, in order), or null when read-only.
    WickTextView* samplePane(int index) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void refresh();
    void askToDeleteSample();
    QWidget* makeRow(const std::shared_ptr<StyleSample>& sample, const QString& text, int index);
    QWidget* makePane(const std::shared_ptr<StyleSample>& sample, int index, QWidget* parent);

    StyleEditorModel* m_model;
    QWidget* m_sheet = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_pill = nullptr;
    QLabel* m_limit = nullptr;
    QPushButton* m_addSample = nullptr;
    QLabel* m_failure = nullptr;
    QWidget* m_samples = nullptr;
    QVBoxLayout* m_sampleRows = nullptr;
    // The caption, Add sample and the limit line come before the rows.
    int m_fixedRows = 0;
    std::shared_ptr<const EditorCollaborators> m_editors;
    std::vector<std::shared_ptr<StyleSample>> m_shownSamples;
    QStringList m_shownTexts;
    bool m_asking = false;
    std::vector<std::unique_ptr<EditorViewAssembly>> m_panes;
};

} // namespace penwick
