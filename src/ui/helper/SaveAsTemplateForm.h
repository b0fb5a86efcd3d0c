#pragma once

#include "kit/PWControl.h"

#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QHBoxLayout;

namespace penwick {

class HelperBackButton;
class HelperCloseButton;
class HelperPillButton;
class HelperWrappingText;
class HelperWickViewModel;
class SaveAsTemplateState;
class ToolSelectedTextRow;

// A collection chip of the save-as-template form: dot and name on a capsule in the collection's
// header colour, larger and outlined in it while selected.
class SaveAsTemplateChip final : public PWControl {
    Q_OBJECT
public:
    SaveAsTemplateChip(const QString& name, const QString& colorHex, QWidget* parent = nullptr);
    void setChosen(bool chosen);
    bool isChosen() const { return m_chosen; }
    QString accessibleText() const override { return m_name; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    QColor m_color;
    bool m_chosen = false;
};

// The save-as-template tool's screen: its header (back to the tools, close), then the form
// (selected text, name, snippet keyword, collection chips, Save Template and the line under it)
// or, once saved, the success card with Done. The form decides nothing about saving: it writes
// the name and keyword into the state and calls advance(); Return in its fields goes once through
// the panel's key map. The name field takes the focus as soon as the form shows.
class SaveAsTemplateForm final : public QWidget {
    Q_OBJECT
public:
    SaveAsTemplateForm(HelperWickViewModel& model, QWidget* parent = nullptr);
    ~SaveAsTemplateForm() override;

    // Rebinds to the view model's current state (a fresh one per opening) and redraws.
    void refresh();

    std::function<void()> onBack;
    std::function<void()> onDismiss;

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* snippetField() const { return m_snippet; }
    HelperPillButton* saveButton() const { return m_save; }
    HelperPillButton* doneButton() const { return m_done; }
    QList<SaveAsTemplateChip*> chips() const { return m_chips; }
    // The texts on show, for checks: the line under Save Template, under the keyword box, under
    // the name box, and the success sentence. Empty when not shown.
    QString saveMessage() const;
    QString snippetMessage() const;
    QString nameError() const;
    QString successText() const;
    bool showsSuccess() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildChips();
    void centreChosenChip();

    HelperWickViewModel& m_model;
    QPointer<SaveAsTemplateState> m_state;
    std::vector<QPropertyNotifier> m_stateNotifiers;
    QWidget* m_form;
    QWidget* m_success;
    ToolSelectedTextRow* m_row;
    QWidget* m_nameBox;
    QLineEdit* m_name;
    QLabel* m_nameError;
    QWidget* m_snippetBox;
    QLabel* m_prefix;
    QLineEdit* m_snippet;
    PWControl* m_clear;
    QLabel* m_snippetMessage;
    QLabel* m_noCollections;
    QScrollArea* m_strip;
    QHBoxLayout* m_chipRow;
    QList<SaveAsTemplateChip*> m_chips;
    HelperPillButton* m_save;
    QLabel* m_saveMessage;
    QLabel* m_successTitle;
    HelperWrappingText* m_sentence;
    HelperPillButton* m_done;
};

} // namespace penwick
