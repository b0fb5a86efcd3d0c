// Builds the page into one folder: editor.html, editor.css and one IIFE bundle (no modules: the
// page is served from a private scheme). Usage: node build.mjs <output folder>
import { build } from "esbuild";
import { copyFileSync, mkdirSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const out = resolve(process.argv[2] || join(here, "dist"));

// prosemirror-model asks, as the bundle starts, whether it runs on V8 by formatting an Error's
// stack. Formatting a stack makes V8 parse every function on it again for its source positions,
// and the function on it is the whole bundle: ≈30 ms of a cold open. The page only ever runs on
// V8 (the web engine, and node for the tests), so the probe's answer is fixed here. A new
// version without this exact probe stops the build, to be looked at again.
const v8Probe =
  '    let { stack } = new Error("/");\n' +
  "    if (!stack || !/\\n\\s*at\\s/.test(stack))\n" +
  "        return s => s;\n";
const knownEngine = {
  name: "known-engine",
  setup(on) {
    on.onLoad({ filter: /[\\/]prosemirror-model[\\/]dist[\\/]index\.js$/ }, (args) => {
      const source = readFileSync(args.path, "utf8");
      const at = source.indexOf(v8Probe);
      if (at < 0 || source.indexOf(v8Probe, at + 1) >= 0)
        throw new Error(`${args.path}: the V8 probe to fix is not there once; look at it again`);
      return { contents: source.replace(v8Probe, ""), loader: "js" };
    });
  },
};

mkdirSync(out, { recursive: true });
await build({
  entryPoints: [join(here, "src", "main.js")],
  bundle: true,
  format: "iife",
  // Qt WebEngine 6.4 runs Chromium 102.
  target: ["chrome100"],
  minify: true,
  legalComments: "none",
  plugins: [knownEngine],
  banner: { js: 'performance.mark("bundle: compiled, run starts");' },
  outfile: join(out, "editor.bundle.js"),
  logLevel: "warning",
});
copyFileSync(join(here, "editor.html"), join(out, "editor.html"));
copyFileSync(join(here, "editor.css"), join(out, "editor.css"));
