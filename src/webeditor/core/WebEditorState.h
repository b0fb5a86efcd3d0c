#pragma once

#include <QMetaType>
#include <QObject>
#include <QProperty>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <optional>

namespace penwick {

// A request of the page for a link over its selection. Every request has a fresh id, so asking
// twice for the same range is two different values.
struct WebEditorLinkRequest {
    QUuid id;
    QString text;
    qint64 from = 0;
    qint64 to = 0;
    friend bool operator==(const WebEditorLinkRequest&, const WebEditorLinkRequest&) = default;
};
size_t qHash(const WebEditorLinkRequest& request, size_t seed = 0);

// The observable state of one web editor: whether its page is ready or failed to load, whether
// it is still taking in the content it was given (a large body takes seconds), the
// seventeen formatting flags at the page's selection, and the page's pending link request. The
// coordinator writes it; the toolbar and the editor screen read it. An equal write notifies
// nobody. Main thread only.
class WebEditorState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        bool isReady READ isReady WRITE setIsReady NOTIFY isReadyChanged BINDABLE bindableIsReady)
    Q_PROPERTY(bool isLoadingContent READ isLoadingContent WRITE setIsLoadingContent NOTIFY
                   isLoadingContentChanged BINDABLE bindableIsLoadingContent)
    Q_PROPERTY(bool failedToLoad READ failedToLoad WRITE setFailedToLoad NOTIFY failedToLoadChanged
                   BINDABLE bindableFailedToLoad)
    Q_PROPERTY(bool isBold READ isBold WRITE setIsBold NOTIFY isBoldChanged BINDABLE bindableIsBold)
    Q_PROPERTY(bool isItalic READ isItalic WRITE setIsItalic NOTIFY isItalicChanged BINDABLE
                   bindableIsItalic)
    Q_PROPERTY(bool isUnderline READ isUnderline WRITE setIsUnderline NOTIFY isUnderlineChanged
                   BINDABLE bindableIsUnderline)
    Q_PROPERTY(bool isStrikethrough READ isStrikethrough WRITE setIsStrikethrough NOTIFY
                   isStrikethroughChanged BINDABLE bindableIsStrikethrough)
    Q_PROPERTY(bool isCode READ isCode WRITE setIsCode NOTIFY isCodeChanged BINDABLE bindableIsCode)
    Q_PROPERTY(bool isLink READ isLink WRITE setIsLink NOTIFY isLinkChanged BINDABLE bindableIsLink)
    Q_PROPERTY(bool isHighlight READ isHighlight WRITE setIsHighlight NOTIFY isHighlightChanged
                   BINDABLE bindableIsHighlight)
    Q_PROPERTY(bool isHeading1 READ isHeading1 WRITE setIsHeading1 NOTIFY isHeading1Changed BINDABLE
                   bindableIsHeading1)
    Q_PROPERTY(bool isHeading2 READ isHeading2 WRITE setIsHeading2 NOTIFY isHeading2Changed BINDABLE
                   bindableIsHeading2)
    Q_PROPERTY(bool isHeading3 READ isHeading3 WRITE setIsHeading3 NOTIFY isHeading3Changed BINDABLE
                   bindableIsHeading3)
    Q_PROPERTY(bool isBulletList READ isBulletList WRITE setIsBulletList NOTIFY isBulletListChanged
                   BINDABLE bindableIsBulletList)
    Q_PROPERTY(bool isOrderedList READ isOrderedList WRITE setIsOrderedList NOTIFY
                   isOrderedListChanged BINDABLE bindableIsOrderedList)
    Q_PROPERTY(bool isBlockQuote READ isBlockQuote WRITE setIsBlockQuote NOTIFY isBlockQuoteChanged
                   BINDABLE bindableIsBlockQuote)
    Q_PROPERTY(bool isCodeBlock READ isCodeBlock WRITE setIsCodeBlock NOTIFY isCodeBlockChanged
                   BINDABLE bindableIsCodeBlock)
    Q_PROPERTY(bool isAlignLeft READ isAlignLeft WRITE setIsAlignLeft NOTIFY isAlignLeftChanged
                   BINDABLE bindableIsAlignLeft)
    Q_PROPERTY(bool isAlignCenter READ isAlignCenter WRITE setIsAlignCenter NOTIFY
                   isAlignCenterChanged BINDABLE bindableIsAlignCenter)
    Q_PROPERTY(bool isAlignRight READ isAlignRight WRITE setIsAlignRight NOTIFY isAlignRightChanged
                   BINDABLE bindableIsAlignRight)
    Q_PROPERTY(
        std::optional<QString> loadErrorMessage READ loadErrorMessage WRITE setLoadErrorMessage
            NOTIFY loadErrorMessageChanged BINDABLE bindableLoadErrorMessage)
    Q_PROPERTY(std::optional<penwick::WebEditorLinkRequest> pendingLinkRequest READ
                   pendingLinkRequest WRITE setPendingLinkRequest NOTIFY pendingLinkRequestChanged
                       BINDABLE bindablePendingLinkRequest)
public:
    using LinkRequest = WebEditorLinkRequest;
    using QObject::QObject;

    // Sets all seventeen flags from a "stateChanged" body: a missing key or a value that is not a
    // Boolean gives the flag its initial value. Other keys and the load and link properties are
    // left alone.
    void apply(const QVariantMap& body);

    // The flag names, in the order the page reports them.
    static const QStringList& flagNames();

    bool isReady() const { return m_isReady; }
    void setIsReady(bool value) { m_isReady = value; }
    QBindable<bool> bindableIsReady() { return &m_isReady; }
    bool isLoadingContent() const { return m_isLoadingContent; }
    void setIsLoadingContent(bool value) { m_isLoadingContent = value; }
    QBindable<bool> bindableIsLoadingContent() { return &m_isLoadingContent; }
    bool failedToLoad() const { return m_failedToLoad; }
    void setFailedToLoad(bool value) { m_failedToLoad = value; }
    QBindable<bool> bindableFailedToLoad() { return &m_failedToLoad; }
    bool isBold() const { return m_isBold; }
    void setIsBold(bool value) { m_isBold = value; }
    QBindable<bool> bindableIsBold() { return &m_isBold; }
    bool isItalic() const { return m_isItalic; }
    void setIsItalic(bool value) { m_isItalic = value; }
    QBindable<bool> bindableIsItalic() { return &m_isItalic; }
    bool isUnderline() const { return m_isUnderline; }
    void setIsUnderline(bool value) { m_isUnderline = value; }
    QBindable<bool> bindableIsUnderline() { return &m_isUnderline; }
    bool isStrikethrough() const { return m_isStrikethrough; }
    void setIsStrikethrough(bool value) { m_isStrikethrough = value; }
    QBindable<bool> bindableIsStrikethrough() { return &m_isStrikethrough; }
    bool isCode() const { return m_isCode; }
    void setIsCode(bool value) { m_isCode = value; }
    QBindable<bool> bindableIsCode() { return &m_isCode; }
    bool isLink() const { return m_isLink; }
    void setIsLink(bool value) { m_isLink = value; }
    QBindable<bool> bindableIsLink() { return &m_isLink; }
    bool isHighlight() const { return m_isHighlight; }
    void setIsHighlight(bool value) { m_isHighlight = value; }
    QBindable<bool> bindableIsHighlight() { return &m_isHighlight; }
    bool isHeading1() const { return m_isHeading1; }
    void setIsHeading1(bool value) { m_isHeading1 = value; }
    QBindable<bool> bindableIsHeading1() { return &m_isHeading1; }
    bool isHeading2() const { return m_isHeading2; }
    void setIsHeading2(bool value) { m_isHeading2 = value; }
    QBindable<bool> bindableIsHeading2() { return &m_isHeading2; }
    bool isHeading3() const { return m_isHeading3; }
    void setIsHeading3(bool value) { m_isHeading3 = value; }
    QBindable<bool> bindableIsHeading3() { return &m_isHeading3; }
    bool isBulletList() const { return m_isBulletList; }
    void setIsBulletList(bool value) { m_isBulletList = value; }
    QBindable<bool> bindableIsBulletList() { return &m_isBulletList; }
    bool isOrderedList() const { return m_isOrderedList; }
    void setIsOrderedList(bool value) { m_isOrderedList = value; }
    QBindable<bool> bindableIsOrderedList() { return &m_isOrderedList; }
    bool isBlockQuote() const { return m_isBlockQuote; }
    void setIsBlockQuote(bool value) { m_isBlockQuote = value; }
    QBindable<bool> bindableIsBlockQuote() { return &m_isBlockQuote; }
    bool isCodeBlock() const { return m_isCodeBlock; }
    void setIsCodeBlock(bool value) { m_isCodeBlock = value; }
    QBindable<bool> bindableIsCodeBlock() { return &m_isCodeBlock; }
    bool isAlignLeft() const { return m_isAlignLeft; }
    void setIsAlignLeft(bool value) { m_isAlignLeft = value; }
    QBindable<bool> bindableIsAlignLeft() { return &m_isAlignLeft; }
    bool isAlignCenter() const { return m_isAlignCenter; }
    void setIsAlignCenter(bool value) { m_isAlignCenter = value; }
    QBindable<bool> bindableIsAlignCenter() { return &m_isAlignCenter; }
    bool isAlignRight() const { return m_isAlignRight; }
    void setIsAlignRight(bool value) { m_isAlignRight = value; }
    QBindable<bool> bindableIsAlignRight() { return &m_isAlignRight; }

    std::optional<QString> loadErrorMessage() const { return m_loadErrorMessage; }
    void setLoadErrorMessage(const std::optional<QString>& value) { m_loadErrorMessage = value; }
    QBindable<std::optional<QString>> bindableLoadErrorMessage() { return &m_loadErrorMessage; }

    std::optional<LinkRequest> pendingLinkRequest() const { return m_pendingLinkRequest; }
    void setPendingLinkRequest(const std::optional<LinkRequest>& value) {
        m_pendingLinkRequest = value;
    }
    QBindable<std::optional<LinkRequest>> bindablePendingLinkRequest() {
        return &m_pendingLinkRequest;
    }

signals:
    void isReadyChanged();
    void isLoadingContentChanged();
    void failedToLoadChanged();
    void isBoldChanged();
    void isItalicChanged();
    void isUnderlineChanged();
    void isStrikethroughChanged();
    void isCodeChanged();
    void isLinkChanged();
    void isHighlightChanged();
    void isHeading1Changed();
    void isHeading2Changed();
    void isHeading3Changed();
    void isBulletListChanged();
    void isOrderedListChanged();
    void isBlockQuoteChanged();
    void isCodeBlockChanged();
    void isAlignLeftChanged();
    void isAlignCenterChanged();
    void isAlignRightChanged();
    void loadErrorMessageChanged();
    void pendingLinkRequestChanged();

private:
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(WebEditorState, bool, m_isReady, false,
                                         &WebEditorState::isReadyChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(WebEditorState, bool, m_isLoadingContent, false,
                                         &WebEditorState::isLoadingContentChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(WebEditorState, bool, m_failedToLoad, false,
                                         &WebEditorState::failedToLoadChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(WebEditorState, bool, m_isBold, false,
                                         &WebEditorState::isBoldChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(WebEditorState, bool, m_isItalic, false,
                                         &WebEditorState::isItalicChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(WebEditorState, bool, m_isUnderline, false,
                                         &WebEditorState::isUnderlineChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(WebEditorState, bool, m_isStrikethrough, false,
                                         &WebEditorState::isStrikethroughChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(WebEditorState, bool, m_isCode, false,
                                         &WebEditorState::isCodeChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(WebEditorState, bool, m_isLink, false,
                                         &WebEditorState::isLinkChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(WebEditorState, bool, m_isHighlight, false,
                                         &WebEditorState::isHighlightChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(WebEditorState, bool, m_isHeading1, false,
                                         &WebEditorState::isHeading1Changed)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(WebEditorState, bool, m_isHeading2, false,
                                         &WebEditorState::isHeading2Changed)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(WebEditorState, bool, m_isHeading3, false,
                                         &WebEditorState::isHeading3Changed)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(WebEditorState, bool, m_isBulletList, false,
                                         &WebEditorState::isBulletListChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(WebEditorState, bool, m_isOrderedList, false,
                                         &WebEditorState::isOrderedListChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(WebEditorState, bool, m_isBlockQuote, false,
                                         &WebEditorState::isBlockQuoteChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(WebEditorState, bool, m_isCodeBlock, false,
                                         &WebEditorState::isCodeBlockChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(WebEditorState, bool, m_isAlignLeft, true,
                                         &WebEditorState::isAlignLeftChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(WebEditorState, bool, m_isAlignCenter, false,
                                         &WebEditorState::isAlignCenterChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(WebEditorState, bool, m_isAlignRight, false,
                                         &WebEditorState::isAlignRightChanged)
    Q_OBJECT_BINDABLE_PROPERTY(WebEditorState, std::optional<QString>, m_loadErrorMessage,
                               &WebEditorState::loadErrorMessageChanged)
    Q_OBJECT_BINDABLE_PROPERTY(WebEditorState, std::optional<LinkRequest>, m_pendingLinkRequest,
                               &WebEditorState::pendingLinkRequestChanged)
};

} // namespace penwick

Q_DECLARE_METATYPE(penwick::WebEditorLinkRequest)
