// Builds the page into one folder: editor.html, editor.css and one IIFE bundle (no modules: the
// page is served from a private scheme). Usage: node build.mjs <output folder>
import { build } from "esbuild";
import { copyFileSync, mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const out = resolve(process.argv[2] || join(here, "dist"));
mkdirSync(out, { recursive: true });
await build({
  entryPoints: [join(here, "src", "main.js")],
  bundle: true,
  format: "iife",
  // Qt WebEngine 6.4 runs Chromium 102.
  target: ["chrome100"],
  minify: true,
  legalComments: "none",
  banner: { js: 'performance.mark("bundle: compiled, run starts");' },
  outfile: join(out, "editor.bundle.js"),
  logLevel: "warning",
});
copyFileSync(join(here, "editor.html"), join(out, "editor.html"));
copyFileSync(join(here, "editor.css"), join(out, "editor.css"));
