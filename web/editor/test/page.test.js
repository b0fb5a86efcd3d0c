import "./dom.js";
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createPage } from "../src/page.js";
import { isAllowedHref, isTrustedImageSource } from "../src/logic.js";

function makePage() {
  const element = document.createElement("div");
  document.body.appendChild(element);
  const sent = [];
  const { editor, api } = createPage({
    element,
    send: (name, body) => sent.push({ name, body }),
    origin: "pw-editor://app",
  });
  const named = (name) => sent.filter((m) => m.name === name);
  return { editor, api, sent, named };
}

test("a mount replaces the document and posts no content change", () => {
  const { api, editor, named } = makePage();
  api.mount({ html: "<p>one</p><p>two</p>" });
  assert.equal(editor.getText({ blockSeparator: "\n\n" }), "one\n\ntwo");
  api.mount({ json: editor.getJSON(), html: "<p>ignored</p>" });
  assert.equal(editor.getText({ blockSeparator: "\n\n" }), "one\n\ntwo");
  api.mount({});
  assert.equal(editor.getText(), "");
  assert.equal(named("contentChanged").length, 0);
  assert.equal(named("mounted").length, 3, "each mount says when it is done");
  // The mount is not an edit the user can undo.
  api.mount({ html: "<p>kept</p>" });
  api.exec("undo");
  assert.equal(editor.getText(), "kept");
});

test("a mount shows the document as stored: plain addresses stay text until the user types", () => {
  const { api, editor, named } = makePage();
  api.mount({ html: "<p>see example.com</p><p>or www.example.org today</p><p>end</p>" });
  assert.doesNotMatch(editor.getHTML(), /<a /);
  // Typing after an address links it, as before.
  editor.commands.setTextSelection(editor.state.doc.content.size - 1);
  editor.commands.insertContent(" https://example.net ");
  assert.match(editor.getHTML(), /<a [^>]*href="https:\/\/example.net"/);
  assert.equal(named("contentChanged").length, 1);
});

test("a warm-up mount tags its answers, and only its own", () => {
  const { api, sent } = makePage();
  api.mount({ html: "<p>sample</p>", warmUp: true });
  api.mount({ warmUp: true });
  api.mount({ html: "<p>real</p>", warmUp: "yes" });
  api.mount({ html: "<p>real</p>" });
  assert.deepEqual(
    sent.filter((m) => m.name === "mounted").map((m) => m.body.warmUp === true),
    [true, true, false, false],
  );
});

test("a user change posts html, text and json", () => {
  const { api, editor, named } = makePage();
  api.mount({ html: "<p>hello</p>" });
  editor.commands.setTextSelection({ from: 1, to: 6 });
  api.exec("toggleBold");
  const changes = named("contentChanged");
  assert.equal(changes.length, 1);
  assert.equal(changes[0].body.html, "<p><strong>hello</strong></p>");
  assert.equal(changes[0].body.text, "hello");
  assert.equal(changes[0].body.json.type, "doc");
  const state = named("stateChanged").at(-1).body;
  assert.equal(state.isBold, true);
  assert.equal(state.isAlignLeft, true);
  assert.equal(Object.keys(state).length, 17);
});

test("every toolbar command reaches the document", () => {
  const cases = [
    ["toggleItalic", "<p><em>x</em></p>"],
    ["toggleUnderline", "<p><u>x</u></p>"],
    ["toggleStrikethrough", "<p><s>x</s></p>"],
    ["toggleHighlight", "<p><mark>x</mark></p>"],
    ["toggleHeading1", "<h1>x</h1>"],
    ["toggleHeading2", "<h2>x</h2>"],
    ["toggleHeading3", "<h3>x</h3>"],
    ["toggleBulletList", "<ul><li><p>x</p></li></ul>"],
    ["toggleOrderedList", "<ol><li><p>x</p></li></ol>"],
    ["toggleBlockQuote", "<blockquote><p>x</p></blockquote>"],
    ["toggleCodeBlock", "<pre><code>x</code></pre>"],
    ["setAlignCenter", '<p style="text-align: center;">x</p>'],
    ["setAlignRight", '<p style="text-align: right;">x</p>'],
  ];
  for (const [name, html] of cases) {
    const { api, editor } = makePage();
    api.mount({ html: "<p>x</p>" });
    editor.commands.setTextSelection({ from: 1, to: 2 });
    api.exec(name);
    assert.equal(editor.getHTML(), html, name);
  }
});

test("toggleLink asks the program, and only safe links are applied", () => {
  const { api, editor, named } = makePage();
  api.mount({ html: "<p>see here</p>" });
  editor.commands.setTextSelection({ from: 5, to: 9 });
  api.exec("toggleLink");
  assert.deepEqual(named("linkRequested")[0].body, { text: "here", from: 5, to: 9 });
  api.applyLink({ url: "javascript:alert(1)", displayText: "here", from: 5, to: 9 });
  assert.equal(editor.getHTML(), "<p>see here</p>");
  api.applyLink({ displayText: "here", from: 5, to: 9 });
  assert.equal(editor.getHTML(), "<p>see here</p>");
  api.applyLink({ url: "https://example.com", displayText: "here", from: 5, to: 9 });
  assert.match(editor.getHTML(), /<a [^>]*href="https:\/\/example.com"[^>]*>here<\/a>/);
  // On a link the same command removes it.
  editor.commands.setTextSelection({ from: 6, to: 6 });
  api.exec("toggleLink");
  assert.equal(editor.getHTML(), "<p>see here</p>");
  // Links of other schemes in mounted HTML are dropped.
  api.mount({ html: '<p><a href="file:///etc/passwd">x</a></p>' });
  assert.equal(editor.getHTML(), "<p>x</p>");
});

test("Ctrl+K asks the program for a link, as the toolbar's link button does", () => {
  const { api, editor, named } = makePage();
  api.mount({ html: "<p>see here</p>" });
  editor.commands.setTextSelection({ from: 5, to: 9 });
  editor.view.dom.dispatchEvent(
    new KeyboardEvent("keydown", { key: "k", ctrlKey: true, bubbles: true, cancelable: true }),
  );
  assert.deepEqual(named("linkRequested").at(-1)?.body, { text: "here", from: 5, to: 9 });
});

test("paste is handed to the program and only its answer is inserted, cleaned", () => {
  const { api, editor, named } = makePage();
  api.mount({ html: "<p></p>" });
  api.insertHTMLAtSelection('<p>safe<img src="x" onerror="alert(1)"><script>alert(2)</script></p>');
  assert.doesNotMatch(editor.getHTML(), /onerror|script/);
  assert.match(editor.getText(), /safe/);
  assert.equal(named("contentChanged").length, 1);
});

test("remote images are vetted by the program and swapped for its data URL", () => {
  const { api, editor, named } = makePage();
  api.mount({ html: '<p>a</p><img src="https://example.com/cat.png">' });
  const [request] = named("imageTrust");
  assert.equal(request.body.src, "https://example.com/cat.png");
  assert.ok(request.body.nodeId);
  assert.equal(named("contentChanged").length, 0);
  api.imageTrustResolved({ nodeId: request.body.nodeId, dataURL: "data:image/png;base64,AAAA" });
  assert.match(editor.getHTML(), /src="data:image\/png;base64,AAAA"/);
  assert.doesNotMatch(editor.getHTML(), /nodeid|node-id/i);
  // An answer that is not an image is refused.
  api.imageTrustResolved({ nodeId: request.body.nodeId, dataURL: "javascript:1" });
  assert.match(editor.getHTML(), /data:image\/png/);
});

test("a refused image is marked with the program's sentence until the next mount", () => {
  const { api, editor, named } = makePage();
  const html = '<p>a</p><img src="https://example.com/cat.png">';
  api.mount({ html });
  api.imageTrustFailed({ nodeId: named("imageTrust")[0].body.nodeId, error: "Too large." });
  const marked = () => editor.view.dom.querySelector(".pw-image-failed");
  assert.equal(marked()?.getAttribute("title"), "Too large.");
  api.mount({ html });
  assert.equal(marked(), null);
  assert.equal(named("imageTrust").length, 2, "the new document's image is vetted afresh");
});

test("link and image source rules", () => {
  for (const [href, ok] of [
    ["https://a.example", true],
    ["HTTP://a.example", true],
    ["mailto:me@example.com", true],
    ["javascript:alert(1)", false],
    ["file:///etc/passwd", false],
    ["pw-editor://app/editor.html", false],
    ["", false],
    [null, false],
  ]) {
    assert.equal(isAllowedHref(href), ok, String(href));
  }
  assert.equal(isTrustedImageSource("data:image/png;base64,AA", "pw-editor://app"), true);
  assert.equal(isTrustedImageSource("https://example.com/a.png", "pw-editor://app"), false);
});

test("every @tiptap package is pinned to one version", () => {
  const lock = JSON.parse(readFileSync(new URL("../package-lock.json", import.meta.url)));
  const versions = new Set();
  for (const [path, entry] of Object.entries(lock.packages)) {
    if (path.includes("node_modules/@tiptap/")) versions.add(entry.version);
  }
  assert.equal(versions.size, 1, [...versions].join(", "));
});
