#pragma once

#include "helper/HelperWickSearchController.h"
#include "ui/helper/HelperWickCardStrip.h"

#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace penwick {

class HelperWickFooterBar;
class HelperWickHeader;
class HelperWickScopeTabs;
class PWSearchField;

// The helper panel's one view: header row (search field and close button), selected-text row,
// the content area, a divider and the footer hints. It draws what the controller decides and
// hands it the six navigation keys typed in the search field.
class HelperWickSearchView final : public QWidget {
    Q_OBJECT
public:
    // `toolsHost` is shown as the content while the panel works on a captured selection.
    HelperWickSearchView(HelperWickSearchController& controller, QWidget* toolsHost,
                         QWidget* parent = nullptr);
    ~HelperWickSearchView() override;

    PWSearchField* searchField() const { return m_search; }
    QWidget* focusTarget() const;
    HelperWickContent shownContent() const { return m_shownContent; }
    // The strips on show, top to bottom.
    QList<HelperWickCardStrip*> strips() const;
    HelperWickCardStrip* strip(HelperWickSection section) const;
    // The empty state's title on show; empty when none is.
    QString emptyStateTitle() const;
    QStringList footerTexts() const;
    // Builds the Reply to This screen shown as the content while that tool is active; the view
    // keeps one screen per draft-reply state, so the screen's own look survives rebuilds.
    void setDraftReplyScreenFactory(std::function<QWidget*(QWidget* parent)> factory);
    QWidget* draftReplyScreen() const { return m_draftReplyScreen; }
    // Runs now the rebuild the model's changes have queued: a panel about to be shown is laid
    // out and painted once, with its current content, instead of again after it is mapped.
    void settle();

signals:
    // The content changed size; the panel re-fits to the size hint.
    void contentResized();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Header, selected-text row, content area, divider and footer, top to bottom.
    void buildRows();
    void wireControls();
    void watchModel();
    void rebuild();
    void refreshHeader();
    // What the template sections on show stand for: their area, slots and open collection.
    QString templatesLayoutKey(const HelperWickTemplateSections& sections) const;
    void fillStrip(HelperWickCardStrip& strip, const HelperWickTemplateSections& sections);
    // Refills the strips on show when they stand for `layoutKey`; false (nothing done) else.
    bool refillShownStrips(const HelperWickTemplateSections& sections, const QString& layoutKey);
    // Empties the content area, keeping template sections aside when another content follows.
    void takeContentApart(const QString& layoutKey);
    void showTemplates(const HelperWickTemplateSections& sections, const QString& layoutKey);
    // One section: its label (or the open collection's header) above its strip.
    QWidget* makeSection(HelperWickSection slot, const HelperWickTemplateSections& sections);
    void showEmptyState(HelperWickTemplatesArea area);
    void showToolsHost();
    void showDraftReply();
    void showAIConsent();
    void showAISetup();
    void showConsentCard();
    // The shown strips tell assistive technologies where the selection is, unless a rebuild is
    // still to come (its strips tell it then).
    void announceSelection();
    void refreshStrips();
    // Puts the sections kept aside back for `layoutKey`; false (nothing done) when they stand for
    // another layout or none are kept.
    bool reuseKeptSections(const QString& layoutKey);
    void dropKeptSections();
    void refreshFooter();

    HelperWickSearchController& m_controller;
    HelperWickViewModel& m_model;
    HelperWickHeader* m_header;
    PWSearchField* m_search;
    HelperWickScopeTabs* m_scopeTabs;
    QToolButton* m_close;
    QLabel* m_selectedText;
    QWidget* m_content;
    QVBoxLayout* m_contentLayout;
    QWidget* m_toolsHost;
    QLabel* m_toolScreen;
    HelperWickFooterBar* m_footer;
    QLabel* m_emptyTitle = nullptr;
    HelperWickContent m_shownContent = HelperWickContent::templates;
    // What the shown strips stand for, so a rebuild that keeps them only refills their cards.
    QString m_shownLayout;
    QList<QPointer<HelperWickCardStrip>> m_shownStrips;
    // The template sections hidden while another content shows, their strips and their layout.
    QList<QPointer<QWidget>> m_keptSections;
    QList<QPointer<HelperWickCardStrip>> m_keptStrips;
    QString m_keptLayout;
    std::vector<QPropertyNotifier> m_notifiers;
    bool m_rebuildQueued = false;
    std::function<QWidget*(QWidget*)> m_makeDraftReplyScreen;
    QPointer<QWidget> m_draftReplyScreen;
    QPointer<QObject> m_draftReplyScreenState;
};

} // namespace penwick
