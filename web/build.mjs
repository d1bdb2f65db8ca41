// Puts the page together into one HTML file: the worker (the assembler's
// module and its glue) bundled into a string, the page's script with the
// editor component bundled around it, and the style, all inlined.
//
//   node build.mjs BUILD_FOLDER   (the folder that holds tolvar.mjs)
import * as esbuild from "esbuild";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const build = path.resolve(process.argv[2] ?? path.join(here, "..", "build-web"));

const common = { bundle: true, minify: true, write: false, format: "iife", target: "es2020", logLevel: "error" };

async function bundle(entry, extra) {
  const result = await esbuild.build({ ...common, entryPoints: [path.join(here, entry)], ...extra });
  return result.outputFiles[0].text;
}

// Text inside a script element must not close it or open a comment.
function forScriptElement(code) {
  return code.replace(/<\/script/gi, "<\\/script").replace(/<!--/g, "<\\!--");
}

const worker = await bundle("worker.js", {
  alias: { "tolvar.mjs": path.join(build, "tolvar.mjs") },
  // The module asks where it was loaded from only to find files, and it
  // has none: its WebAssembly is inlined.
  define: { "import.meta.url": "self.location.href" },
});
const script = await bundle("page.js", { define: { WORKER_SOURCE: JSON.stringify(worker) } });
const style = (await esbuild.transform(fs.readFileSync(path.join(here, "page.css"), "utf8"),
  { loader: "css", minify: true })).code;
// The policy allows the one inline script by the hash of its text, so that
// no other script can run in the page.
const inline = forScriptElement(script);
const hash = crypto.createHash("sha256").update(inline, "utf8").digest("base64");
const html = fs.readFileSync(path.join(here, "page.html"), "utf8")
  .replace("/*SCRIPT-HASH*/", () => `'sha256-${hash}'`)
  .replace("/*STYLE*/", () => style.trim())
  .replace("/*SCRIPT*/", () => inline);
const out = path.join(build, "tolvar.html");
fs.writeFileSync(out, html);
console.log(`page: ${out} (${Math.round(Buffer.byteLength(html) / 1024)} KiB)`);
