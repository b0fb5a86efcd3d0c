#pragma once

#include "helper/HelperWickSearchController.h"
#include "helper/HelperWickTween.h"

#include <QListView>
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

class PWSearchField;
class TemplateCategory;

// One horizontal strip of 188×100 cards: templates (painted as template cards) or collections
// (collection cards). Items are read once per change of the list; a keyboard move scrolls the
// selected card into the middle over 0.15 s, a hover never scrolls.
class HelperWickCardStrip final : public QListView {
    Q_OBJECT
public:
    HelperWickCardStrip(HelperWickSearchController& controller, HelperWickSection section,
                        QWidget* parent = nullptr);

    HelperWickSection section() const { return m_section; }
    void setTemplates(TemplateList templates);
    void setCategories(std::vector<std::shared_ptr<TemplateCategory>> categories);
    // The open collection: its back card, then its templates; a row is then the selection's
    // position in the collection.
    void setCollectionTemplates(TemplateList templates);
    int count() const;
    // The card at `row` as the user reads it: its title or collection name.
    QString cardTitle(int row) const;
    // Scrolls the selection to the middle when it is in this strip and the keyboard moved it.
    void followSelection();
    // Tells assistive technologies which card of this strip holds the keyboard selection now,
    // once a card, while the strip shows and the keyboard is in the search field the arrows
    // work from; a strip that comes into view, or the keyboard coming back to the field, tells
    // it then.
    void announceSelection();
    void announceSelectionAgain();
    // Whether the keyboard is in the panel's search field, whose arrows move the selection: only
    // then is the selected card the focus for assistive technologies.
    bool keyboardOnCards() const;

    // The card at `row` as assistive technologies present it: its name (a template's title; a
    // collection's name and count), a description (the start of the template's text), whether it
    // holds the keyboard selection and where it is drawn in this strip's coordinates (empty when
    // scrolled out of sight).
    QString cardAccessibleName(int row) const;
    QString cardAccessibleDescription(int row) const;
    bool isCardSelected(int row) const;
    QRect cardRect(int row) const;
    // The template or collection the card at `row` stands for (the back card: this strip); it
    // stays with the card when the list is refilled. Null past the end.
    const void* cardItem(int row) const;
    // The row of the card standing for `item`, or -1 when none does.
    int rowOfCard(const void* item) const;
    // What a click on the card does: pastes the template, opens the collection, or goes back.
    void activateCard(int row);

protected:
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void hoverRow(int row);
    void resetScroll();
    void listRefilled();

    HelperWickSearchController& m_controller;
    HelperWickSection m_section;
    int m_hoveredRow = -1;
    std::optional<HelperWickTween> m_scroll;
    // The item of the card last announced as selected; null while the selection is elsewhere.
    const void* m_announcedCard = nullptr;
};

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
    void rebuild();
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
    QWidget* m_header;
    PWSearchField* m_search;
    QWidget* m_scopeTabs;
    QToolButton* m_close;
    QLabel* m_selectedText;
    QWidget* m_content;
    QVBoxLayout* m_contentLayout;
    QWidget* m_toolsHost;
    QLabel* m_toolScreen;
    QWidget* m_footer;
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
