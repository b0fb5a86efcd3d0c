#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;

namespace penwick {

class SearchReplaceBarModel;

// The find-and-replace bar above an editor: a find row (search field, match counter, previous,
// next, close, and a switch for the replace row) and, when shown, a replace row (replace field,
// "Replace", "All"). It only shows its model and forwards the user's actions to it. It shows
// itself while search is open, takes the focus into its search field when search opens and
// gives it back to `editor` when search closes from within the bar.
class SearchReplaceBar final : public QWidget {
    Q_OBJECT
public:
    SearchReplaceBar(SearchReplaceBarModel& model, QWidget* editor, QWidget* parent = nullptr);
    ~SearchReplaceBar() override;

    QLineEdit* searchField() const { return m_searchField; }
    QLineEdit* replaceField() const { return m_replaceField; }
    QLabel* counter() const { return m_counter; }
    QWidget* replaceRow() const { return m_replaceRow; }

    // A plain button drawn as one glyph ("up", "down", "close", "replace") or as a title.
    class Button final : public QAbstractButton {
    public:
        enum class Look { glyph, plainGlyph, title };
        Button(Look look, QString glyphOrTitle, QWidget* parent = nullptr);
        QSize sizeHint() const override;

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        Look m_look;
        QString m_glyph;
    };

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* fieldBox(QLineEdit* field, const QString& glyph);
    void showOpenState();

    SearchReplaceBarModel& m_model;
    QPointer<QWidget> m_editor;
    QLineEdit* m_searchField = nullptr;
    QLineEdit* m_replaceField = nullptr;
    QLabel* m_counter = nullptr;
    QWidget* m_replaceRow = nullptr;
    std::vector<QPropertyNotifier> m_notifiers;
};

} // namespace penwick
