import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

import { doubleClickMs, POINTER_SETTINGS, pointerRequest } from "../../pages/tessavine/lib/settings.js";

const here = new URL(".", import.meta.url);

test("pointer requests carry a number inside the command's range", () => {
    const byId = Object.fromEntries(POINTER_SETTINGS.map((s) => [s.id, s]));
    assert.deepEqual(pointerRequest(byId.acceleration, "0"), { FuncName: "modifyMouseAcce", Num: 0 });
    assert.deepEqual(pointerRequest(byId.doubleClick, 12), { FuncName: "modifyMouseDoubleClick", Num: 11 });
    assert.deepEqual(pointerRequest(byId.speed, "x"), { FuncName: "ModifyWindowAcceleratedSpeed", Num: 1 });
    assert.equal(doubleClickMs(0), 970);
    assert.equal(doubleClickMs(11), 200);
});

test("the pages show the version the client is built as", () => {
    const pages = JSON.parse(readFileSync(new URL("../../pages/package.json", here)));
    const cmake = /project\(tessavine VERSION ([0-9.]+)/.exec(readFileSync(new URL("../../CMakeLists.txt", here), "utf8"));
    assert.ok(cmake, "CMakeLists.txt names the version");
    assert.equal(pages.version, cmake[1]);
});
