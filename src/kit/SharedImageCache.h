#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <optional>

namespace penwick {

// Images painters keep and reuse, by what they show. A worker may make some ahead of the first
// paint, so the table is shared under a lock; the drawing itself happens outside it. It also
// notes what painters asked for, in order: what a start draws, to be made ahead next time.
// With a limit on bytes, the images kept first make way for later ones.
template <typename Key> class SharedImageCache {
public:
    static constexpr qsizetype unlimited = -1;

    explicit SharedImageCache(qsizetype mostBytes = unlimited, qsizetype mostNoted = unlimited)
        : m_mostBytes(mostBytes), m_mostNoted(mostNoted) {}

    // The image kept for `key`, if any; `drawing` notes that a painter asked for it.
    std::optional<QImage> find(const Key& key, bool drawing) {
        const QMutexLocker locker(&m_lock);
        const auto found = m_images.constFind(key);
        if (found == m_images.cend())
            return std::nullopt;
        if (drawing)
            note(key);
        return *found;
    }

    // Keeps `image` for `key` and answers the one kept: another thread's, if it was first.
    QImage keep(const Key& key, const QImage& image, bool drawing) {
        const QMutexLocker locker(&m_lock);
        if (drawing)
            note(key);
        if (const auto found = m_images.constFind(key); found != m_images.cend())
            return *found;
        m_images.insert(key, image);
        if (m_mostBytes != unlimited) {
            m_order.append(key);
            m_bytes += image.sizeInBytes();
            while (m_bytes > m_mostBytes && m_order.size() > 1)
                m_bytes -= m_images.take(m_order.takeFirst()).sizeInBytes();
        }
        return image;
    }

    // What painters asked for so far, in the order first asked.
    QList<Key> drawn() const {
        const QMutexLocker locker(&m_lock);
        return m_drawnOrder;
    }

private:
    void note(const Key& key) {
        if ((m_mostNoted == unlimited || m_drawnOrder.size() < m_mostNoted) &&
            !m_drawn.contains(key)) {
            m_drawn.insert(key);
            m_drawnOrder.append(key);
        }
    }

    const qsizetype m_mostBytes;
    const qsizetype m_mostNoted;
    mutable QMutex m_lock;
    QHash<Key, QImage> m_images;
    QList<Key> m_order;
    qsizetype m_bytes = 0;
    QSet<Key> m_drawn;
    QList<Key> m_drawnOrder;
};

} // namespace penwick
