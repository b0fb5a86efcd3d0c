// Entry of editor.bundle.js: builds the page in #editor, defines window.PWEditor and says
// "editorReady" once the program's channel is open. Messages sent before that are dropped; the
// program mounts only after the ready message anyway.
import { createPage } from "./page.js";

// Marks for the program's load timing (bench/webeditor reads them).
performance.mark("bundle: modules evaluated");

let bridge = null;
function send(name, body) {
  if (bridge) bridge.post(name, body === undefined ? null : body);
}

const { api } = createPage({
  element: document.getElementById("editor"),
  send,
  origin: window.location.origin,
});
window.PWEditor = api;
performance.mark("bundle: editor built");

if (typeof window.QWebChannel === "function" && window.qt && window.qt.webChannelTransport) {
  new window.QWebChannel(window.qt.webChannelTransport, (channel) => {
    bridge = channel.objects.bridge || null;
    performance.mark("bundle: channel open");
    send("editorReady", {});
  });
}
