#pragma once

#include "kit/PWControl.h"
#include "ui/helper/HelperToolModels.h"

#include <QPointer>
#include <QProperty>
#include <QPropertyNotifier>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace penwick {

class HelperToolFrame;
class PWSearchField;

// One language of the picker: a chip of the pinned row or a cell of the recent section or the
// all-languages grid, with its pin button on top (a cell shows it while hovered or pinned).
class TranslateLanguageCell final : public PWControl {
    Q_OBJECT
public:
    using Section = TranslatePickerModel::Section;

    TranslateLanguageCell(TranslatePickerModel& model, Section section, int index,
                          TranslationLanguage language, QWidget* parent = nullptr);

    Section section() const { return m_section; }
    int index() const { return m_index; }
    const TranslationLanguage& language() const { return m_language; }
    QString identity() const { return TranslatePickerModel::identity(m_section, m_language.id); }
    bool isHighlighted() const;
    PWControl* pinButton() const { return m_pin; }
    // Redraws after a change of the selection, the hover or the pins.
    void refresh();

    std::function<void(bool entering)> onHover;
    std::function<void()> onChoose;
    std::function<void()> onTogglePin;

    QString accessibleText() const override { return m_language.name; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void onActivated() override;
    bool event(QEvent* event) override;

private:
    TranslatePickerModel& m_model;
    Section m_section;
    int m_index;
    TranslationLanguage m_language;
    PWControl* m_pin = nullptr;
};

// The language picker under the translate screen's search field: the pinned row, the recent
// section and the all-languages grid (or the empty result), 240 high and scrolling.
class TranslateLanguagePicker final : public QScrollArea {
    Q_OBJECT
public:
    TranslateLanguagePicker(HelperWickViewModel& model, CursorPosition cursor,
                            QWidget* parent = nullptr);

    TranslatePickerModel& model() { return m_picker; }
    QList<TranslateLanguageCell*> cells() const { return m_cells; }
    TranslateLanguageCell* cell(const QString& identity) const;
    QString emptyText() const;

    std::function<void(const TranslationLanguage&)> onSelectLanguage;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void refreshLooks();
    void followSelection();

    HelperWickViewModel& m_model;
    // The panel's widgets go by deleteLater, after the view model: a pointer or key event
    // that reaches a cell meanwhile must not read the model that is gone.
    QPointer<HelperWickViewModel> m_modelAlive;
    TranslatePickerModel m_picker;
    QWidget* m_body = nullptr;
    QList<TranslateLanguageCell*> m_cells;
    QScrollArea* m_pinnedRow = nullptr;
    QWidget* m_empty = nullptr;
    std::vector<QPropertyNotifier> m_notifiers;
    bool m_rebuildQueued = false;
};

// The translate tool's screen: the frame with the language search field and picker while a
// language is being chosen, the processing card with the language chip, and the done and failed
// cards. The search field takes the focus as soon as the screen shows.
class TranslateScreen final : public QWidget {
    Q_OBJECT
public:
    TranslateScreen(HelperWickViewModel& model, CursorPosition cursor, QWidget* parent = nullptr);
    ~TranslateScreen() override;

    HelperToolFrame* frame() const { return m_frame; }
    PWSearchField* searchField() const { return m_search; }
    TranslateLanguagePicker* picker() const { return m_picker; }
    QWidget* languageChip() const { return m_chip; }
    void refresh();

    std::function<void(const TranslationLanguage&)> onSelectLanguage;
    std::function<void()> onRetry;
    std::function<void()> onDismiss;

protected:
    void showEvent(QShowEvent* event) override;

private:
    HelperWickViewModel& m_model;
    HelperToolFrame* m_frame;
    PWSearchField* m_search;
    TranslateLanguagePicker* m_picker;
    QWidget* m_chip;
    QProperty<bool> m_searchFocused{false};
    std::vector<QPropertyNotifier> m_notifiers;
};

} // namespace penwick
