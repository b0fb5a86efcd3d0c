#pragma once

#include "kit/KitStyles.h"
#include "kit/PWControl.h"

#include <QPointer>
#include <QProperty>
#include <QString>

class QLineEdit;

namespace penwick {

// The kit's search box: a light-grey rounded field with a magnifier, a placeholder, the text,
// and one trailing accessory:
//
// | text      | focused | hint on | placeholder | accessory          |
// |-----------|---------|---------|-------------|--------------------|
// | empty     | no      | yes     | shown       | the "Ctrl+K" badge |
// | empty     | no      | no      | shown       | none               |
// | empty     | yes     | any     | hidden      | none               |
// | not empty | any     | any     | hidden      | clear button       |
//
// The clear button empties the text and puts the caret in the field. The text is edited by a
// frameless line edit inside the painted field. Focus is the owner's flag when one is given
// (setExternalFocus), else the field's own: setting the flag true focuses the field, focusing or
// leaving the field writes the flag.
//
// Identifiers come from the prefix: a prefix containing "." gets ".field" and ".clear", any
// other prefix "_field" and "_button_clear". For assistive technologies the field is one group
// named by the placeholder; the magnifier and the badge are not announced, the clear button is
// "Clear search".
class PWSearchField final : public PWControl {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    enum class Accessory { none, clearButton, keyboardHint };

    PWSearchField(const QString& placeholder, const QString& accessibilityPrefix, qreal height = 31,
                  bool showsKeyboardHint = false, const SearchFieldStyle& style = defaultStyle(),
                  QWidget* parent = nullptr);
    ~PWSearchField() override;

    static const SearchFieldStyle& defaultStyle();
    // The identifier of a part: prefix + "." + dotted when the prefix holds a ".", else
    // prefix + plain.
    static QString identifierFor(const QString& prefix, const QString& dotted,
                                 const QString& plain);

    QString text() const;
    void setText(const QString& text);

    // Ties the focus to the owner's flag, which must outlive the field; null returns to the
    // field's own flag.
    void setExternalFocus(QProperty<bool>* focus);
    bool isFocusFlagSet() const;
    // The focus flag, or a focused look asked for by setPreviewStates().
    bool looksFocused() const;

    const QString& placeholder() const { return m_placeholder; }
    // A new placeholder, also the name the field is announced by.
    void setPlaceholder(const QString& placeholder);
    bool showsKeyboardHint() const { return m_showsKeyboardHint; }
    // Keeps the placeholder in the empty field while it has the focus, for a field that always
    // has it (the helper panel's, whose placeholder says what typing there does).
    void setPlaceholderWhileFocused(bool shown);
    bool isPlaceholderShown() const;
    Accessory accessory() const;

    QLineEdit* lineEdit() const { return m_lineEdit; }
    PWControl* clearButton() const { return m_clearButton; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void previewStatesChanged() override { refresh(); }
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setFocusFlag(bool focused);
    void applyFocusFlag();
    void refresh();
    void layoutParts();
    QRectF badgeRect() const;
    void clear();

    const SearchFieldStyle m_style;
    QString m_placeholder;
    QString m_prefix;
    qreal m_height;
    bool m_showsKeyboardHint;
    bool m_placeholderWhileFocused = false;
    QLineEdit* m_lineEdit = nullptr;
    PWControl* m_clearButton = nullptr;
    bool m_internalFocus = false;
    QProperty<bool>* m_externalFocus = nullptr;
    QPropertyNotifier m_externalNotifier;
};

} // namespace penwick
