#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace penwick::TextList {

// The editor's list form, which readers of other formats produce too: a list item is a
// paragraph whose text starts with a marker and whose characters carry "penwick.listLevel"
// (1 outermost) and "penwick.listType". By level, bullets cycle "•", "◦", "▪" and numbers
// cycle decimal, letters and roman numerals, each followed by ". ".
inline constexpr int MaxLevel = 5;
// Numbers come from outside; beyond this they are clamped, so they stay cheap to write.
inline constexpr qint64 MaxNumber = 1'000'000'000;
inline const QString BulletType = QStringLiteral("bullet");
inline const QString OrderedType = QStringLiteral("ordered");

enum class NumberStyle { Decimal, Letters, Roman };

QString bulletMarker(int level);
bool isBulletGlyph(QChar c);
NumberStyle numberStyle(int level);
QString orderedMarker(qint64 number, int level);
// The length of the marker `text` starts with, 0 when it starts with none.
qsizetype markerLength(QStringView text, bool ordered);
// The number a label such as "4", "d" or "iv" stands for in `style` (case-insensitive);
// nullopt when the label is not written in that style.
std::optional<qint64> labelValue(QStringView label, NumberStyle style);

} // namespace penwick::TextList
