// Entry of editor.bundle.js: builds the page in #editor, defines window.PWEditor and says
// "editorReady" once the program's channel is open. Messages sent before that are dropped; the
// program mounts only after the ready message anyway.
import { createPage } from "./page.js";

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

if (typeof window.QWebChannel === "function" && window.qt && window.qt.webChannelTransport) {
  new window.QWebChannel(window.qt.webChannelTransport, (channel) => {
    bridge = channel.objects.bridge || null;
    send("editorReady", {});
  });
}
