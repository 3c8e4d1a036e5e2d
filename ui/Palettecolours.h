// Colours and icons that follow the window's palette, light or dark: none of them is a fixed
// colour that disappears against the other kind of palette.
#pragma once

#include <QColor>
#include <QIcon>

class QPalette;
class QWidget;

// The gallery's background: a tone between the list's background and its text, a light grey
// on a light palette and a dark one on a dark palette, so that thumbnails and their captions
// stand out on either.
QColor GalleryBackground(const QPalette& palette);
// A field's placeholder text as the palette's text halfway to its background: readable on
// either kind of palette, and still lighter than typed text.
QColor ReadablePlaceholder(const QPalette& palette);
// Sets the field's placeholder colour from its palette; called again when the palette changes.
void FollowPalette(QWidget* field);
// The icon, drawn in the palette's text colour when it is a one-colour (symbolic) icon, as a
// desktop's icon themes draw their symbolic icons: a dark glyph on a light palette, a light
// one on a dark palette, greyed when disabled. Icons of several colours are drawn as they are.
QIcon PaletteIcon(const QIcon& icon);
