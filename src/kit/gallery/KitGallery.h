#pragma once

#include <QList>
#include <QSize>
#include <QString>

class QApplication;
class QWidget;

// The kit gallery: every control of the kit (menus, search field, shortcut recorder, buttons,
// switches, status marks, selection bar, empty states, waveform, showcase) in every state, side by
// side, for designers to look at and for the screenshot test to compare. Each section is a widget
// named "gallery_section_<name>"; each shown control is named
// "gallery_<control>_<variant>_<state>", the states being normal, hover, pressed, focused and
// disabled.

namespace penwick::KitGallery {

// Sets what the gallery's pictures depend on: the DejaVu Sans font and a caret that does not
// blink.
void prepareApplication();

// The gallery's window content, in a scroll area, and the size its window is shown at (the
// pictures depend on it).
QWidget* build();
QSize windowSize();

// The sample clip the gallery plays (resources/video), outside the compared sections.
QString clipPath();

// The section widgets of a gallery built by build(), top to bottom.
QList<QWidget*> sections(QWidget* gallery);

// The name of a section widget ("menuRows" for "gallery_section_menuRows").
QString sectionName(const QWidget* section);

} // namespace penwick::KitGallery
