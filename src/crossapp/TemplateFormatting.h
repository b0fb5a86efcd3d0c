#pragma once

namespace penwick {

struct TemplateContent;

// Whether a template's text carries formatting a plain-text copy would lose (bold, links, lists,
// headings, images, tables): such a template goes through the clipboard, where each program
// takes the richest flavour it reads; one that carries none can be typed as it stands.
bool carriesFormatting(const TemplateContent& content);

} // namespace penwick
