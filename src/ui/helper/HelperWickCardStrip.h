#pragma once

#include "helper/HelperWickSearchController.h"
#include "helper/HelperWickTween.h"

#include <QListView>

#include <memory>
#include <optional>
#include <vector>

namespace penwick {

class TemplateCategory;

// What a section is called on screen, its icon and the name tests and assistive technologies
// find it by.
QString helperWickSectionTitle(HelperWickSection section);
QString helperWickSectionIcon(HelperWickSection section);
QString helperWickSectionId(HelperWickSection section);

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

} // namespace penwick
