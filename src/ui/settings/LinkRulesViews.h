#pragma once

#include <QList>
#include <QWidget>

#include <utility>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace penwick {

class LinkRulesModel;
class PWButton;
class PWDropdownPicker;

// The Translate page's link-localisation block: one row per rule (a click opens it in the rule
// editor), "Import Config" and "Add Rule", and the last import's result.
class LinkRulesBlock final : public QWidget {
    Q_OBJECT
public:
    explicit LinkRulesBlock(LinkRulesModel& model, QWidget* parent = nullptr);

private:
    void refresh();
    void chooseFile();

    LinkRulesModel& m_model;
    QVBoxLayout* m_rows = nullptr;
    QLabel* m_success = nullptr;
    QWidget* m_errorRow = nullptr;
    QLabel* m_error = nullptr;
};

// The rule editor's content and footer, shown in the settings window's modal card.
class RuleEditorView final : public QObject {
    Q_OBJECT
public:
    RuleEditorView(LinkRulesModel& model, QObject* parent = nullptr);
    QString title() const;
    QWidget* content() const { return m_content; }
    QWidget* footer() const { return m_footer; }
    QLineEdit* nameField() const { return m_name; }

private:
    void refresh();
    void rebuildMappings();

    LinkRulesModel& m_model;
    QWidget* m_content = nullptr;
    QWidget* m_footer = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_domain = nullptr;
    QLabel* m_header = nullptr;
    QVBoxLayout* m_mappingRows = nullptr;
    QList<std::pair<QString, QString>> m_shown;
    PWDropdownPicker* m_language = nullptr;
    QLineEdit* m_newLocale = nullptr;
    PWButton* m_add = nullptr;
    QLabel* m_error = nullptr;
    PWButton* m_delete = nullptr;
    QLabel* m_confirm = nullptr;
    bool m_confirming = false;
};

} // namespace penwick
