// A simulated DOM for the page's tests, installed before any editor module loads.
import { Window } from "happy-dom";

const window = new Window({ url: "pw-editor://app/editor.html" });
for (const name of [
  "window",
  "document",
  "navigator",
  "Node",
  "Element",
  "HTMLElement",
  "DocumentFragment",
  "MutationObserver",
  "getComputedStyle",
  "requestAnimationFrame",
  "cancelAnimationFrame",
  "DOMParser",
  "Text",
  "ClipboardEvent",
  "DataTransfer",
  "Event",
  "KeyboardEvent",
]) {
  if (!(name in globalThis) || name === "window" || name === "document" || name === "navigator") {
    Object.defineProperty(globalThis, name, {
      value: name === "window" ? window : window[name],
      configurable: true,
      writable: true,
    });
  }
}
export default window;
