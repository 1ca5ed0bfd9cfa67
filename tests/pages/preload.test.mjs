// Every page names its whole module graph as modulepreload links, so the engine fetches the modules at once
// instead of one import level after another (each level costs a round trip to the page server).
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

const pagesRoot = resolve(dirname(fileURLToPath(import.meta.url)), "../../pages");

export function moduleGraph(entry) {
    const seen = new Set();
    const visit = (file) => {
        if (seen.has(file))
            return;
        seen.add(file);
        const text = readFileSync(file, "utf8");
        for (const match of text.matchAll(/^import\s[^;]*?from\s+"(\.[^"]+)";/gms))
            visit(resolve(dirname(file), match[1]));
    };
    visit(entry);
    return seen;
}

export function pageModules(html) {
    const text = readFileSync(html, "utf8");
    const entry = /<script type="module" src="([^"]+)"><\/script>/.exec(text);
    const preloads = [...text.matchAll(/<link rel="modulepreload" href="([^"]+)">/g)].map((m) => resolve(dirname(html), m[1]));
    return { entry: entry && resolve(dirname(html), entry[1]), preloads };
}

for (const folder of ["tessavine", "black"]) {
    for (const name of readdirSync(join(pagesRoot, folder)).filter((n) => n.endsWith(".html"))) {
        test(folder + "/" + name + " preloads exactly its modules", () => {
            const html = join(pagesRoot, folder, name);
            const { entry, preloads } = pageModules(html);
            assert.ok(entry, "a module script");
            const wanted = [...moduleGraph(entry)].filter((f) => f !== entry).map((f) => relative(pagesRoot, f)).sort();
            assert.deepEqual(preloads.map((f) => relative(pagesRoot, f)).sort(), wanted);
        });
    }
}
