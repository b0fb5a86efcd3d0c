#pragma once

#include "foundation/Task.h"
#include "styles/StyleStore.h"

#include <QHash>
#include <QImage>
#include <QSet>

#include <QWidget>

#include <functional>

namespace penwick {

// The styles grid: three equal columns of painted style cards (name, sample count chip, brand
// icon tile, marble background in the style's accent colour) that grows to the height of its
// rows inside its scroll area. A left click opens a card, a right click asks for its menu. A
// card bound to a web site without a brand icon shows the site's favicon once the favicon source
// has answered; without a source the tile stays empty.
class StyleCardGrid final : public QWidget {
    Q_OBJECT
public:
    explicit StyleCardGrid(QWidget* parent = nullptr);

    void setStyles(StyleList styles);
    // Selection mode: every card shows a tick circle, filled on the ticked ones, and right
    // clicks open no menu.
    void setSelection(bool selectionMode, IdentifierSet selected);
    bool isSelectionMode() const { return m_selectionMode; }
    const StyleList& styles() const { return m_styles; }
    // The card rectangle of the style at `index` in the current width.
    QRect cardRect(int index) const;
    int indexAt(QPoint point) const;
    // The place of the style with `id` among the shown ones, or -1.
    int indexOf(const PersistentIdentifier& id) const;
    bool isSelected(const PersistentIdentifier& id) const { return m_selected.contains(id); }

    static constexpr int CardHeight = 165;
    // Favicons larger than this on either side are never decoded.
    static constexpr int MaxFaviconSide = 256;

    using FaviconSource = std::function<Task<std::optional<QByteArray>>(QString host)>;
    void setFaviconSource(FaviconSource source) { m_favicons = std::move(source); }
    // The decoded favicon of `host`, when its bytes were a small enough image.
    std::optional<QImage> favicon(const QString& host) const;
    // The image in `bytes` when its header declares at most MaxFaviconSide pixels a side.
    static std::optional<QImage> decodeFavicon(const QByteArray& bytes);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void cardClicked(const std::shared_ptr<penwick::Style>& style);
    void cardMenuRequested(const std::shared_ptr<penwick::Style>& style, QPoint globalPosition);
    // The accessibility actions of a card outside selection mode.
    void duplicateRequested(const std::shared_ptr<penwick::Style>& style);
    void deleteRequested(const std::shared_ptr<penwick::Style>& style);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void paintCard(QPainter& painter, const Style& style, QRect area, bool hovered);
    void requestFavicon(const QString& host);

    StyleList m_styles;
    int m_hovered = -1;
    bool m_selectionMode = false;
    IdentifierSet m_selected;
    FaviconSource m_favicons;
    QHash<QString, std::optional<QImage>> m_faviconImages;
    QSet<QString> m_faviconRequests;
};

} // namespace penwick
