#pragma once

#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QString>

#include <memory>

namespace penwick {

class EditorContext;
class SearchReplaceExtension;

// What the find-and-replace bar shows and does, for the editor whose context it is given: the
// open state, the two texts, the match counter and the replace row, and the bar's intents,
// forwarded to the editor's search extension. Without that extension it shows a closed bar and
// its intents do nothing. Main thread only.
class SearchReplaceBarModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged BINDABLE bindableIsOpen)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged
                   BINDABLE bindableSearchQuery)
    Q_PROPERTY(QString replaceQuery READ replaceQuery WRITE setReplaceQuery NOTIFY
                   replaceQueryChanged BINDABLE bindableReplaceQuery)
    Q_PROPERTY(bool showReplace READ showReplace WRITE setShowReplace NOTIFY showReplaceChanged
                   BINDABLE bindableShowReplace)
    Q_PROPERTY(int matchCount READ matchCount NOTIFY matchCountChanged BINDABLE bindableMatchCount)
    Q_PROPERTY(
        int currentMatch READ currentMatch NOTIFY currentMatchChanged BINDABLE bindableCurrentMatch)
    Q_PROPERTY(
        QString counterText READ counterText NOTIFY counterTextChanged BINDABLE bindableCounterText)
public:
    explicit SearchReplaceBarModel(EditorContext& context, QObject* parent = nullptr);
    ~SearchReplaceBarModel() override;

    bool isOpen() const { return m_isOpen; }
    QBindable<bool> bindableIsOpen() const { return &m_isOpen; }
    // Writing the search text searches again at once; the replace text is only stored.
    QString searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString& query);
    QBindable<QString> bindableSearchQuery() const { return &m_searchQuery; }
    QString replaceQuery() const { return m_replaceQuery; }
    void setReplaceQuery(const QString& query);
    QBindable<QString> bindableReplaceQuery() const { return &m_replaceQuery; }
    bool showReplace() const { return m_showReplace; }
    void setShowReplace(bool show) { m_showReplace = show; }
    QBindable<bool> bindableShowReplace() const { return &m_showReplace; }
    int matchCount() const { return m_matchCount; }
    QBindable<int> bindableMatchCount() const { return &m_matchCount; }
    // Counted from 0; -1 for none.
    int currentMatch() const { return m_currentMatch; }
    QBindable<int> bindableCurrentMatch() const { return &m_currentMatch; }
    // "3/12" with matches, "0 results" for a search that found none, empty before a search.
    QString counterText() const { return m_counterText; }
    QBindable<QString> bindableCounterText() const { return &m_counterText; }

public slots:
    void findNext();
    void findPrevious();
    void replaceCurrent();
    void replaceAll();
    // Closes search through the editor's "toggleSearch" command.
    void dismiss();
    void toggleReplace() { m_showReplace = !m_showReplace; }
    // A key pressed in the bar's fields goes to the editor's key bindings (open, close and
    // Escape work from the bar as from the text); true when a binding took it.
    bool dispatchKey(int qtKey, Qt::KeyboardModifiers modifiers);

signals:
    void isOpenChanged();
    void searchQueryChanged();
    void replaceQueryChanged();
    void showReplaceChanged();
    void matchCountChanged();
    void currentMatchChanged();
    void counterTextChanged();

private:
    void searchToggled(bool open);
    void readMatches();

    QPointer<EditorContext> m_context;
    std::shared_ptr<SearchReplaceExtension> m_search;

    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(SearchReplaceBarModel, bool, m_isOpen, false,
                                         &SearchReplaceBarModel::isOpenChanged)
    Q_OBJECT_BINDABLE_PROPERTY(SearchReplaceBarModel, QString, m_searchQuery,
                               &SearchReplaceBarModel::searchQueryChanged)
    Q_OBJECT_BINDABLE_PROPERTY(SearchReplaceBarModel, QString, m_replaceQuery,
                               &SearchReplaceBarModel::replaceQueryChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(SearchReplaceBarModel, bool, m_showReplace, false,
                                         &SearchReplaceBarModel::showReplaceChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(SearchReplaceBarModel, int, m_matchCount, 0,
                                         &SearchReplaceBarModel::matchCountChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(SearchReplaceBarModel, int, m_currentMatch, -1,
                                         &SearchReplaceBarModel::currentMatchChanged)
    Q_OBJECT_BINDABLE_PROPERTY(SearchReplaceBarModel, QString, m_counterText,
                               &SearchReplaceBarModel::counterTextChanged)
};

} // namespace penwick
