#include "expansion/SnippetSuggestionPanel.h"

#include "foundation/WithTimeout.h"
#include "platform/accessibility/AccessibilityReader.h"
#include "platform/windows/FrontmostApplicationSource.h"

#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRasterWindow>
#include <QScreen>

namespace penwick {

// The list itself, drawn by hand: a white card with a thin border and one row per suggestion.
class SuggestionPanelWindow final : public QRasterWindow {
public:
    SuggestionPanelWindow() {
        // A tool window above the others that neither takes the focus nor catches clicks.
        setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                 Qt::BypassWindowManagerHint);
        setTitle(QStringLiteral("Penwick snippet suggestions"));
    }

    void setMenu(const SnippetSuggestionMenu& menu) {
        m_menu = menu;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRect area(0, 0, width(), height());
        painter.fillRect(area, QColor(0xFF, 0xFF, 0xFF));
        painter.setPen(QPen(QColor(0xD1, 0xD1, 0xD6), 1));
        painter.drawRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

        QFont keywordFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        keywordFont.setPixelSize(12);
        keywordFont.setWeight(QFont::Medium);
        QFont titleFont = QGuiApplication::font();
        titleFont.setPixelSize(11);
        const int rowHeight = SnippetSuggestionPanel::RowHeight;
        for (int i = 0; i < m_menu.items.size(); ++i) {
            const SnippetSuggestion& item = m_menu.items.at(i);
            const QRect row(0, SnippetSuggestionPanel::VerticalPadding + i * rowHeight, width(),
                            rowHeight);
            if (i == m_menu.selectedIndex)
                painter.fillRect(row, QColor(0x00, 0x7A, 0xFF, 26));
            if (i + 1 < m_menu.items.size()) {
                painter.fillRect(QRectF(10, row.bottom() + 0.5, width() - 20, 0.5),
                                 QColor(0xE5, 0xE5, 0xEA, 128));
            }
            painter.setFont(keywordFont);
            const QFontMetrics metrics(keywordFont);
            int x = row.left() + 10;
            const int baseline = row.top() + (rowHeight + metrics.ascent() - metrics.descent()) / 2;
            const int typed = int(std::min(m_menu.query.size(), item.keyword.size()));
            const QList<QPair<QString, QColor>> pieces = {
                {m_menu.trigger, QColor(0xAE, 0xAE, 0xB2)},
                {item.keyword.left(typed), QColor(0x00, 0x7A, 0xFF)},
                {item.keyword.mid(typed), QColor(0x1D, 0x1D, 0x1F)},
            };
            for (const auto& [text, colour] : pieces) {
                painter.setPen(colour);
                painter.drawText(x, baseline, text);
                x += metrics.horizontalAdvance(text);
            }
            painter.setFont(titleFont);
            painter.setPen(QColor(0x86, 0x86, 0x8B));
            const QFontMetrics titleMetrics(titleFont);
            const int left = x + 8;
            const int available = std::max(0, row.right() - 10 - left);
            const QString title = titleMetrics.elidedText(item.title, Qt::ElideRight, available);
            painter.drawText(QRect(left, row.top(), available, rowHeight),
                             Qt::AlignRight | Qt::AlignVCenter, title);
        }
    }

private:
    SnippetSuggestionMenu m_menu;
};

namespace {

// Where a caret answer goes that comes after its show stopped waiting for it.
struct LateCaret {
    std::function<void(const std::optional<FocusedElement>&)> onAnswer;
};

Task<std::optional<FocusedElement>>
askCaret(AccessibilityReader* reader, std::optional<qint64> hint, std::shared_ptr<LateCaret> late) {
    std::optional<FocusedElement> element = co_await reader->focusedElement(hint);
    if (late->onAnswer)
        late->onAnswer(element);
    co_return element;
}

} // namespace

SnippetSuggestionPanel::SnippetSuggestionPanel(Environment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment)) {}

SnippetSuggestionPanel::~SnippetSuggestionPanel() = default;

QSize SnippetSuggestionPanel::sizeFor(const SnippetSuggestionMenu& menu) {
    return {Width, 2 * VerticalPadding + int(menu.items.size()) * RowHeight};
}

QPoint SnippetSuggestionPanel::anchoredOrigin(const std::optional<FocusedElement>& element,
                                              QPoint pointer, QSize size,
                                              const QList<QRect>& screens) {
    Q_UNUSED(size);
    // An anchor counts when the 100 by 100 square around it touches a screen.
    auto onScreen = [&](QPoint point) {
        const QRect square(point.x() - 50, point.y() - 50, 100, 100);
        for (const QRect& screen : screens) {
            if (screen.intersects(square))
                return true;
        }
        return false;
    };
    std::optional<QPoint> anchor;
    if (element && element->caretBounds) {
        const QRect caret = *element->caretBounds;
        // A caret is a zero-width rectangle of the line's height.
        if (caret.width() > 0 || caret.height() > 0) {
            const QPoint bottomLeft(caret.x(), caret.y() + caret.height());
            if (onScreen(bottomLeft))
                anchor = bottomLeft;
        }
    }
    if (!anchor && element && element->frame && !element->frame->isEmpty()) {
        const QRect frame = *element->frame;
        // Under a tall element (a document) the pointer's height is nearer the caret.
        const QPoint point = frame.height() > 100 ? QPoint(frame.x(), pointer.y())
                                                  : QPoint(frame.x(), frame.y() + frame.height());
        if (onScreen(point))
            anchor = point;
    }
    if (anchor)
        return {anchor->x(), anchor->y() + AnchorGap};
    return {pointer.x() + PointerGap, pointer.y() + PointerGap};
}

QPoint SnippetSuggestionPanel::clampedOrigin(QPoint origin, QSize size,
                                             const QList<QPair<QRect, QRect>>& screens) {
    if (screens.isEmpty())
        return origin;
    const QPoint centre = origin + QPoint(size.width() / 2, size.height() / 2);
    const QPair<QRect, QRect>* chosen = nullptr;
    for (const auto& screen : screens) {
        if (screen.first.contains(centre)) {
            chosen = &screen;
            break;
        }
    }
    if (!chosen) {
        for (const auto& screen : screens) {
            if (screen.first.contains(origin)) {
                chosen = &screen;
                break;
            }
        }
    }
    if (!chosen)
        chosen = &screens.first();
    const QRect visible = chosen->second;
    int x = std::max(origin.x(), visible.left() + ScreenMargin);
    x = std::min(x, visible.left() + visible.width() - size.width() - ScreenMargin);
    int y = std::max(origin.y(), visible.top() + ScreenMargin);
    y = std::min(y, visible.top() + visible.height() - size.height() - ScreenMargin);
    return {x, y};
}

QList<QPair<QRect, QRect>> SnippetSuggestionPanel::screens() const {
    if (m_env.screens)
        return m_env.screens();
    QList<QPair<QRect, QRect>> out;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        out.append({primary->geometry(), primary->availableGeometry()});
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            out.append({screen->geometry(), screen->availableGeometry()});
    }
    return out;
}

QPoint SnippetSuggestionPanel::pointer() const {
    return m_env.pointer ? m_env.pointer() : QCursor::pos();
}

void SnippetSuggestionPanel::showSuggestions(const SnippetSuggestionMenu& menu) {
    m_menu = menu;
    m_visible = true;
    const quint64 generation = ++m_generation;
    spawn([this, generation, life = std::weak_ptr<int>(m_life)]() -> Task<void> {
        // The panel may be gone by the time the query answers.
        if (life.lock())
            co_await place(generation);
    });
}

Task<void> SnippetSuggestionPanel::place(quint64 generation) {
    std::weak_ptr<int> life = m_life;
    std::optional<FocusedElement> element;
    auto late = std::make_shared<LateCaret>();
    bool timedOut = false;
    if (const std::optional<QRect> caret = m_env.caret ? m_env.caret() : std::nullopt) {
        element = FocusedElement{};
        element->caretBounds = caret;
    } else if (m_env.accessibility && m_env.scheduler) {
        std::optional<qint64> hint;
        if (m_env.frontmost) {
            if (const auto front = m_env.frontmost->frontmost(); front && front->processId)
                hint = front->processId;
        }
        AccessibilityReader* reader = m_env.accessibility;
        try {
            auto query = withTimeout(*m_env.scheduler,
                                     std::chrono::duration<double>(CaretQueryLimit).count(),
                                     [reader, hint, late] { return askCaret(reader, hint, late); });
            element = co_await query;
        } catch (const TimeoutError&) {
            timedOut = true;
        } catch (const std::exception&) {
            // A broken accessibility bus only costs the caret: the pointer stands in.
            element.reset();
        }
    }
    if (!life.lock() || !m_visible || generation != m_generation)
        co_return;
    // Named: g++ 12 destroys a temporary in a co_await expression twice.
    auto keys = awaitKeys(generation);
    if (!co_await keys)
        co_return;
    placeAt(element);
    ++m_placements;
    emit placed(m_geometry);
    // A slow bus (a busy target) answers after the panel went up beside the pointer, which
    // may be anywhere: the caret, once known, is where the user looks.
    if (timedOut) {
        late->onAnswer = [this, generation, life](const std::optional<FocusedElement>& answer) {
            if (answer && life.lock() && m_visible && generation == m_generation) {
                placeAt(answer);
                emit placed(m_geometry);
            }
        };
    }
}

Task<bool> SnippetSuggestionPanel::awaitKeys(quint64 generation) {
    if (!m_env.keysPending || !m_env.scheduler)
        co_return true;
    // This show is still the panel's.
    const auto current = [this, life = std::weak_ptr<int>(m_life), generation] {
        return life.lock() && m_visible && generation == m_generation;
    };
    // Named: g++ 12 destroys a temporary in a co_await expression twice.
    auto waiting = pollUntil(
        *m_env.scheduler, [pending = m_env.keysPending] { return !pending(); }, KeysLimit, current);
    co_await waiting;
    // Up either way once the limit is over, unless the show is gone.
    co_return current();
}

void SnippetSuggestionPanel::placeAt(const std::optional<FocusedElement>& element) {
    const QSize size = sizeFor(m_menu);
    const auto allScreens = screens();
    QList<QRect> full;
    for (const auto& screen : allScreens)
        full.append(screen.first);
    const QPoint origin =
        clampedOrigin(anchoredOrigin(element, pointer(), size, full), size, allScreens);
    applyGeometry(QRect(origin, size));
}

void SnippetSuggestionPanel::applyGeometry(const QRect& geometry) {
    m_geometry = geometry;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (!m_window)
        m_window = std::make_unique<SuggestionPanelWindow>();
    m_window->setMenu(m_menu);
    m_window->setGeometry(geometry);
    if (!m_window->isVisible())
        m_window->show();
    m_window->raise();
}

void SnippetSuggestionPanel::updateSuggestions(const SnippetSuggestionMenu& menu) {
    if (!m_visible)
        return;
    m_menu = menu;
    if (m_geometry.isNull())
        return; // still being placed: the placement draws the new rows
    const QSize size = sizeFor(menu);
    applyGeometry(QRect(m_geometry.topLeft(), size));
}

void SnippetSuggestionPanel::hide() {
    m_visible = false;
    ++m_generation;
    m_geometry = QRect();
    if (m_window)
        m_window->hide();
}

} // namespace penwick
