// The page's pure rules: command names to editor commands, the formatting flags reported to the
// program, link checks and the shapes of the messages. Kept free of the page's transport so the
// node tests run them against a real editor in a simulated DOM.

// The only link schemes the page writes or follows; the program checks the same three.
export const ALLOWED_LINK_SCHEMES = ["http:", "https:", "mailto:"];

export function isAllowedHref(href) {
  if (typeof href !== "string") return false;
  const trimmed = href.trim();
  if (trimmed === "") return false;
  let url;
  try {
    url = new URL(trimmed);
  } catch {
    return false;
  }
  return ALLOWED_LINK_SCHEMES.includes(url.protocol.toLowerCase());
}

// An image the page may show as it is: embedded data or its own origin. Everything else goes to
// the program for vetting first.
export function isTrustedImageSource(src, origin) {
  if (typeof src !== "string" || src === "") return true;
  if (/^data:image\//i.test(src)) return true;
  try {
    return new URL(src, origin + "/").origin === origin;
  } catch {
    return false;
  }
}

const HEADING = (level) => (editor) => editor.chain().focus().toggleHeading({ level }).run();
const ALIGN = (where) => (editor) => editor.chain().focus().setTextAlign(where).run();

// Every command the toolbar sends, plus undo and redo. toggleLink is handled by the page itself
// (it may need to ask the program for an address) and is not in this table.
export const COMMANDS = {
  toggleBold: (e) => e.chain().focus().toggleBold().run(),
  toggleItalic: (e) => e.chain().focus().toggleItalic().run(),
  toggleUnderline: (e) => e.chain().focus().toggleUnderline().run(),
  toggleStrikethrough: (e) => e.chain().focus().toggleStrike().run(),
  toggleHighlight: (e) => e.chain().focus().toggleHighlight().run(),
  toggleHeading1: HEADING(1),
  toggleHeading2: HEADING(2),
  toggleHeading3: HEADING(3),
  toggleBulletList: (e) => e.chain().focus().toggleBulletList().run(),
  toggleOrderedList: (e) => e.chain().focus().toggleOrderedList().run(),
  toggleBlockQuote: (e) => e.chain().focus().toggleBlockquote().run(),
  toggleCodeBlock: (e) => e.chain().focus().toggleCodeBlock().run(),
  setAlignLeft: ALIGN("left"),
  setAlignCenter: ALIGN("center"),
  setAlignRight: ALIGN("right"),
  insertHorizontalRule: (e) => e.chain().focus().setHorizontalRule().run(),
  undo: (e) => e.chain().focus().undo().run(),
  redo: (e) => e.chain().focus().redo().run(),
};

// The seventeen flags of "stateChanged", in the program's order.
export function computeFlags(editor) {
  const alignment = (where) => editor.isActive({ textAlign: where });
  const center = alignment("center");
  const right = alignment("right");
  return {
    isBold: editor.isActive("bold"),
    isItalic: editor.isActive("italic"),
    isUnderline: editor.isActive("underline"),
    isStrikethrough: editor.isActive("strike"),
    isCode: editor.isActive("code"),
    isLink: editor.isActive("link"),
    isHighlight: editor.isActive("highlight"),
    isHeading1: editor.isActive("heading", { level: 1 }),
    isHeading2: editor.isActive("heading", { level: 2 }),
    isHeading3: editor.isActive("heading", { level: 3 }),
    isBulletList: editor.isActive("bulletList"),
    isOrderedList: editor.isActive("orderedList"),
    isBlockQuote: editor.isActive("blockquote"),
    isCodeBlock: editor.isActive("codeBlock"),
    // A paragraph without an alignment of its own reads as left-aligned.
    isAlignLeft: !center && !right,
    isAlignCenter: center,
    isAlignRight: right,
  };
}

// The body of "contentChanged". The program makes the plain body from "html"; "text", one line
// per block, is its fallback for an HTML it cannot read.
export function contentMessage(editor) {
  return {
    html: editor.getHTML(),
    text: editor.getText({ blockSeparator: "\n" }),
    json: editor.getJSON(),
  };
}

// What the page mounts for a "mount" payload: its own JSON first, then HTML, else nothing.
export function mountContent(payload) {
  if (payload && typeof payload === "object") {
    if (payload.json && typeof payload.json === "object") return payload.json;
    if (typeof payload.html === "string") return payload.html;
  }
  return "";
}

// The body of "linkRequested" for the current selection.
export function linkRequest(editor) {
  const { from, to } = editor.state.selection;
  return { text: editor.state.doc.textBetween(from, to, " "), from, to };
}

// Applies a link the program answered with. A missing or unsafe address applies nothing.
export function applyLink(editor, request) {
  if (!request || typeof request !== "object" || !isAllowedHref(request.url)) return false;
  const size = editor.state.doc.content.size;
  const clamp = (n) => Math.max(0, Math.min(size, Math.trunc(Number(n) || 0)));
  let from = clamp(request.from);
  let to = clamp(request.to);
  if (to < from) [from, to] = [to, from];
  const text =
    typeof request.displayText === "string" && request.displayText !== ""
      ? request.displayText
      : request.url.trim();
  return editor
    .chain()
    .focus()
    .insertContentAt(
      { from, to },
      { type: "text", text, marks: [{ type: "link", attrs: { href: request.url.trim() } }] },
    )
    .run();
}
