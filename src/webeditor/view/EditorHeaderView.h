#pragma once

#include "webeditor/core/EditorHeaderModel.h"

#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QShortcut;
class QToolButton;

namespace penwick {

// The band across the top of the template editor: Close, Discard and Save with Ctrl+S (save
// without closing, also while the focus is in the web editor), the title field, the collection
// pill with its menu, and the snippet keyword box with its trigger character. All behaviour is
// EditorHeaderModel's; this maps it to controls.
class EditorHeaderView final : public QWidget {
    Q_OBJECT
public:
    explicit EditorHeaderView(EditorHeaderModel& model, QWidget* parent = nullptr);

    QLineEdit* titleField() const { return m_title; }
    QLineEdit* keywordField() const { return m_keyword; }
    QMenu* collectionMenu() const { return m_menu; }
    // The keyword box's colours for a state: background, border.
    static std::pair<QColor, QColor> keywordColors(EditorHeaderModel::KeywordState state);

private:
    void refresh();
    void showCollectionMenu();

    QPointer<EditorHeaderModel> m_model;
    QFrame* m_titleBox = nullptr;
    QLineEdit* m_title = nullptr;
    QPushButton* m_pill = nullptr;
    QFrame* m_keywordBox = nullptr;
    QLabel* m_trigger = nullptr;
    QLineEdit* m_keyword = nullptr;
    QToolButton* m_clear = nullptr;
    QMenu* m_menu = nullptr;
    QShortcut* m_saveShortcut = nullptr;
};

} // namespace penwick
