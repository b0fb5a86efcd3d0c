#pragma once

#include "platform/text/AttributedText.h"

namespace penwick {

struct PasteConverters;
struct TemplateContent;

// Whether a template's text carries formatting a plain-text copy would lose (bold, italics,
// links, lists, headings, colours, sizes, fonts, images, mentions): such a template goes through
// the clipboard, where each program takes the richest flavour it reads; one that carries none
// can be typed as it stands. Its rich form is read through `converters` (the editor's HTML, else
// its RTF or the image-carrying package): the native editor writes RTF for every template, plain
// ones too, naming its own font, size, colour and paragraph spacing throughout, which is no
// formatting of the template's. A rich form that cannot be read counts as formatted.
bool carriesFormatting(const TemplateContent& content, const PasteConverters& converters);

// Whether `text` carries any attribute beyond the editor's defaults: what
// carriesFormatting() asks of a decoded rich form.
bool carriesFormatting(const AttributedText& text);

// `text` as it goes to another program: without the editor's own defaults (its text size and
// colour, its paragraph spacing), which the stored text carries on every run, so the program it
// is pasted into gives the text its own style. What the template set stays: bold, italics, a
// font family, sizes and colours of its own, lists, links, headings.
AttributedText withoutEditorDefaults(const AttributedText& text);

} // namespace penwick
