#pragma once

#include "kit/KitStyles.h"
#include "kit/PWControl.h"

#include <QEasingCurve>
#include <QList>

#include <functional>

class QVariantAnimation;

namespace penwick {

// How a change of selection moves: its duration and curve.
struct PWAnimation {
    int durationMs = 200;
    QEasingCurve curve = QEasingCurve::OutCubic;
};

// One line of text in the font and text colour its parent gives it, shortened with an ellipsis
// when narrow: the plain label of a switcher item.
class PWSwitcherLabel final : public QWidget {
    Q_OBJECT
public:
    explicit PWSwitcherLabel(const QString& text, QWidget* parent = nullptr);
    const QString& text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

// The segmented switcher, without its item type: a row or column of choices on a white track,
// the selected ones in white on a dark capsule. PWSwitcher<T> below is what callers build.
//
// An item is a button padded 7 by 10 whose content the caller builds; that content inherits a
// 12-point font (semibold when selected, medium otherwise) and a text colour (white when
// selected, muted grey otherwise) unless it sets its own. In a row each selected item gets its
// own capsule; in a column one capsule slides behind the rows, as high as an even split of the
// column and on the first selected row, or the first row when none is (it assumes rows of one
// height). Items take keyboard focus by Tab and report Space like a click.
class PWSwitcherBase : public QWidget {
    Q_OBJECT
public:
    // The column capsule's height for a column `columnHeight` high with `count` rows `spacing`
    // apart: an even split, never negative; no rows count as one.
    static qreal capsuleHeight(qreal columnHeight, int count, qreal spacing);
    // How far below the column's top the capsule of row `index` starts.
    static qreal capsuleOffset(qreal capsuleHeight, int index, qreal spacing);

    Qt::Orientation axis() const { return m_axis; }
    int count() const { return m_items.size(); }
    // The first selected position, or 0 when none is selected.
    int selectedIndex() const { return m_selectedIndex; }
    bool isItemSelected(int index) const;
    PWControl* item(int index) const { return m_items.value(index); }
    // The column capsule's rectangle as drawn now (during a slide, where it is); empty in a row.
    QRectF capsuleRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    PWSwitcherBase(Qt::Orientation axis, PWAnimation animation, const SwitcherStyle& style,
                   QWidget* parent);
    ~PWSwitcherBase() override;

    // Builds the item buttons again: `count` of them, `selected` telling which are, `label`
    // building each one's content, `identifier` naming each (empty when absent).
    void rebuild(int count, const std::function<bool(int)>& selected,
                 const std::function<QWidget*(int, bool)>& label,
                 const std::function<QString(int)>& identifier);
    virtual void itemClicked(int index) = 0;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF trackRect() const;
    QRectF columnRect() const;
    void layoutItems();

    const SwitcherStyle m_style;
    Qt::Orientation m_axis;
    PWAnimation m_animation;
    QList<PWControl*> m_items;
    QList<bool> m_selected;
    int m_selectedIndex = 0;
    // The column capsule's position in rows (fractional while it slides).
    qreal m_capsuleIndex = 0;
    QVariantAnimation* m_slide = nullptr;
    bool m_built = false;
};

// The segmented switcher over items of type T (compared with ==). It keeps no selection of its
// own: it draws `selection` and reports a click on an item (also on the selected one) through
// `onSelect`; the owner answers with setSelection(), which redraws the labels and slides the
// column capsule with `animation`.
template <typename T> class PWSwitcher final : public PWSwitcherBase {
public:
    using Label = std::function<QWidget*(const T& item, bool selected)>;
    using Identifier = std::function<QString(const T& item)>;

    PWSwitcher(QList<T> items, T selection, Qt::Orientation axis,
               std::function<void(const T&)> onSelect, Identifier identifier, PWAnimation animation,
               Label label, const SwitcherStyle& style = SwitcherStyle(), QWidget* parent = nullptr)
        : PWSwitcherBase(axis, std::move(animation), style, parent), m_items(std::move(items)),
          m_selection(std::move(selection)), m_onSelect(std::move(onSelect)),
          m_identifier(std::move(identifier)), m_label(std::move(label)) {
        build();
    }

    // The position of the first item equal to `selection`, or 0 when none is.
    static int selectedIndexOf(const QList<T>& items, const T& selection) {
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items.at(i) == selection)
                return int(i);
        }
        return 0;
    }

    const QList<T>& items() const { return m_items; }
    const T& selection() const { return m_selection; }
    void setSelection(const T& selection) {
        m_selection = selection;
        build();
    }

protected:
    void itemClicked(int index) override {
        if (m_onSelect && index >= 0 && index < m_items.size())
            m_onSelect(m_items.at(index));
    }

private:
    void build() {
        rebuild(
            int(m_items.size()), [this](int i) { return m_items.at(i) == m_selection; },
            [this](int i, bool selected) {
                return m_label ? m_label(m_items.at(i), selected) : nullptr;
            },
            [this](int i) { return m_identifier ? m_identifier(m_items.at(i)) : QString(); });
    }

    QList<T> m_items;
    T m_selection;
    std::function<void(const T&)> m_onSelect;
    Identifier m_identifier;
    Label m_label;
};

} // namespace penwick
