#pragma once

#include "kit/KitStyles.h"

#include <QPointer>
#include <QWidget>

namespace penwick {

class PWSearchField;

// The one-row bar at the top of list screens: the caller's leading content, a flexible space,
// the search field (180 to 300 wide) and the caller's trailing content, 12 apart, 31 high;
// identifier "utilityBar". The bar has no background or padding of its own.
//
// When the row is short the trailing content keeps its ideal width, the search field keeps at
// least 180, and the leading content gives way; with room to spare the search field grows to
// 300 and the space between it and the leading content takes the rest.
class PWUtilityBar final : public QWidget {
    Q_OBJECT
public:
    // Widths of the parts, left to right; the gaps are the style's spacing.
    struct Layout {
        int leading = 0;
        int spacer = 0;
        int search = 0;
        int trailing = 0;

        friend bool operator==(const Layout&, const Layout&) = default;
    };
    static Layout layoutFor(int width, int leadingIdeal, int trailingIdeal,
                            const UtilityBarStyle& style = defaultStyle());

    // Takes ownership of `leading` and `trailing` (either may be null).
    PWUtilityBar(const QString& searchPlaceholder, QWidget* leading, QWidget* trailing,
                 const UtilityBarStyle& style = defaultStyle(), QWidget* parent = nullptr);

    static const UtilityBarStyle& defaultStyle();

    PWSearchField* searchField() const { return m_search; }
    QString searchText() const;
    void setSearchText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void searchTextChanged(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void layoutParts();

    const UtilityBarStyle m_style;
    QPointer<QWidget> m_leading;
    QPointer<QWidget> m_trailing;
    PWSearchField* m_search = nullptr;
};

} // namespace penwick
