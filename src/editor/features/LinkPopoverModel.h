#pragma once

#include <QObject>
#include <QProperty>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace penwick {

// The link editor's state: the target and the text to show, as the user types them, which
// field has the focus, and what the target's validation says (the editor's one rule for link
// targets: http, https and mailto only; a bare host counts as https). It inserts nothing: a
// confirmed valid target is reported through `insertRequested`, a cancel through
// `dismissRequested`, and the host acts on them. Main thread only.
class LinkPopoverModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString urlText READ urlText WRITE setUrlText NOTIFY urlTextChanged BINDABLE
                   bindableUrlText)
    Q_PROPERTY(QString displayText READ displayText WRITE setDisplayText NOTIFY displayTextChanged
                   BINDABLE bindableDisplayText)
    Q_PROPERTY(Field focusedField READ focusedField WRITE setFocusedField NOTIFY focusedFieldChanged
                   BINDABLE bindableFocusedField)
    Q_PROPERTY(bool isValid READ isValid NOTIFY isValidChanged BINDABLE bindableIsValid)
    Q_PROPERTY(bool showsError READ showsError NOTIFY showsErrorChanged BINDABLE bindableShowsError)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged BINDABLE
                   bindableErrorMessage)
public:
    enum class Field { none, url, display };
    Q_ENUM(Field)
    // How a field's border shows.
    enum class FieldState { normal, focused, error };

    // Space between the anchor and the popover.
    static constexpr qreal AnchorGap = 4;

    explicit LinkPopoverModel(QObject* parent = nullptr);

    QString urlText() const { return m_urlText; }
    void setUrlText(const QString& text) { m_urlText = text; }
    QBindable<QString> bindableUrlText() { return &m_urlText; }
    QString displayText() const { return m_displayText; }
    void setDisplayText(const QString& text) { m_displayText = text; }
    QBindable<QString> bindableDisplayText() { return &m_displayText; }
    Field focusedField() const { return m_focusedField; }
    void setFocusedField(Field field) { m_focusedField = field; }
    QBindable<Field> bindableFocusedField() { return &m_focusedField; }

    // The target validates.
    bool isValid() const { return m_isValid; }
    QBindable<bool> bindableIsValid() const { return &m_isValid; }
    // A target that is not blank and does not validate; a blank one is not valid either but
    // shows no error.
    bool showsError() const { return m_showsError; }
    QBindable<bool> bindableShowsError() const { return &m_showsError; }
    // The sentence shown under the target while showsError; empty otherwise.
    QString errorMessage() const { return m_errorMessage; }
    QBindable<QString> bindableErrorMessage() const { return &m_errorMessage; }

    FieldState urlFieldState() const;
    FieldState displayFieldState() const;

    // A fresh start for another link: the texts given, no focus.
    void reset(const QString& urlText, const QString& displayText);
    // The popover showed: the target field takes the focus.
    void appear();
    // Return in either field, or Insert: reports insertRequested while the target is valid,
    // otherwise does nothing.
    void submit();
    // Close or Cancel, whatever the texts hold.
    void dismiss();

    // Where a popover of `size` goes for an anchor rectangle, both in screen coordinates (y
    // downwards): below the anchor at its left edge, or above it where the screen has no room
    // below; kept inside `screen` sideways. An invalid `screen` keeps nothing.
    static QRectF popoverFrame(const QRectF& anchor, const QSizeF& size, const QRectF& screen);

signals:
    void urlTextChanged();
    void displayTextChanged();
    void focusedFieldChanged();
    void isValidChanged();
    void showsErrorChanged();
    void errorMessageChanged();
    void insertRequested();
    void dismissRequested();

private:
    Q_OBJECT_BINDABLE_PROPERTY(LinkPopoverModel, QString, m_urlText,
                               &LinkPopoverModel::urlTextChanged)
    Q_OBJECT_BINDABLE_PROPERTY(LinkPopoverModel, QString, m_displayText,
                               &LinkPopoverModel::displayTextChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(LinkPopoverModel, Field, m_focusedField, Field::none,
                                         &LinkPopoverModel::focusedFieldChanged)
    Q_OBJECT_BINDABLE_PROPERTY(LinkPopoverModel, bool, m_isValid, &LinkPopoverModel::isValidChanged)
    Q_OBJECT_BINDABLE_PROPERTY(LinkPopoverModel, bool, m_showsError,
                               &LinkPopoverModel::showsErrorChanged)
    Q_OBJECT_BINDABLE_PROPERTY(LinkPopoverModel, QString, m_errorMessage,
                               &LinkPopoverModel::errorMessageChanged)
};

} // namespace penwick
