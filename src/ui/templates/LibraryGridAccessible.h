#pragma once

namespace penwick {

class LibraryGridView;

// The library grids as assistive technologies see them: a list whose items are the cards it
// shows (named, described and marked selected as the page says, with the press, menu and named
// actions of each card) and, while they show, the buttons painted over a card that take the
// keyboard. The focus is on the card or button the keyboard is on, not on the list: reading the
// tree finds the same element as the last focus event named. Installed once for the process.
void installLibraryGridAccessibility();

// A focus event for the card or button the keyboard is on in `grid`, when there is one.
void announceLibraryGridFocus(LibraryGridView& grid);

} // namespace penwick
