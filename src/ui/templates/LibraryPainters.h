#pragma once

#include <QAbstractItemDelegate>
#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

// How the library's tiles and cards are drawn, and where their parts take clicks. Not widgets:
// the grids' delegate draws each visible item with them, so a grid of any length costs only
// what is on screen.

namespace penwick {

struct CollectionTileLook {
    QString name;
    QString countText;
    QColor accent;
    bool hovered = false;
    bool selectionMode = false;
    bool selected = false;
};

struct TemplateCardLook {
    QString title;
    QString body;
    QString usage;
    bool pinned = false;
    bool hovered = false;
    bool overlay = false;
    bool copied = false;
    bool selectionMode = false;
    bool selected = false;
    // The overlay's button the keyboard is on, which shows the focus ring.
    enum class KeyboardButton { none, edit, copy };
    KeyboardButton keyboardButton = KeyboardButton::none;
};

namespace LibraryPainters {

inline constexpr qreal tileHeight = 132;
inline constexpr qreal cardHeight = 165;

// A card's white rounded frame with its soft shadow and border, from a copy kept per look and
// size; directly, it is drawn afresh each time (as a scaled card is).
void paintCardFrame(QPainter& painter, const QRectF& rect, qreal radius, const QColor& border,
                    qreal borderWidth);
void paintCardFrameDirectly(QPainter& painter, const QRectF& rect, qreal radius,
                            const QColor& border, qreal borderWidth);

// One kept copy of a card frame: the card's size, corner and border, where within a pixel the
// card starts, and the device pixel ratio it was drawn at.
struct CardFrameCopy {
    QSizeF size;
    qreal radius = 0;
    QRgb border = 0;
    qreal borderWidth = 0;
    QPointF fraction;
    qreal ratio = 1;

    friend bool operator==(const CardFrameCopy&, const CardFrameCopy&) = default;
};

size_t qHash(const CardFrameCopy& key, size_t seed = 0) noexcept;

// The copies painters have drawn so far in this process, in the order first drawn.
QList<CardFrameCopy> cardFramesMade();
// Makes whichever of `copies` are not made yet, from any thread, so that a later paint finds
// them; insane ones are passed over.
void prerenderCardFrames(const QList<CardFrameCopy>& copies);
// The list as text (one copy a line) and back; lines that are not a sane copy are left out.
QByteArray encodeCardFrames(const QList<CardFrameCopy>& copies);
QList<CardFrameCopy> decodeCardFrames(QByteArrayView text);
void paintCollectionTile(QPainter& painter, const QRectF& rect, const CollectionTileLook& look);
void paintFavoritesTile(QPainter& painter, const QRectF& rect, qint64 count, bool hovered);
void paintNewCollectionTile(QPainter& painter, const QRectF& rect, bool hovered);
void paintTemplateCard(QPainter& painter, const QRectF& rect, const TemplateCardLook& look);

// The parts of a card that take a click, in the card's own coordinates.
enum class CardPart { card, star, edit, copy };
CardPart cardPartAt(const QSizeF& card, const QPointF& inCard, const TemplateCardLook& look);
// The overlay's Edit and Copy buttons.
QRectF cardEditButton(const QSizeF& card);
QRectF cardCopyButton(const QSizeF& card);

} // namespace LibraryPainters

// The grids' delegate: hands each visible item's card rectangle to `paint`.
class LibraryDelegate final : public QAbstractItemDelegate {
    Q_OBJECT
public:
    using Paint = std::function<void(QPainter&, const QRectF& card, int row)>;
    LibraryDelegate(int itemHeight, Paint paint, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_itemHeight;
    Paint m_paint;
};

} // namespace penwick
