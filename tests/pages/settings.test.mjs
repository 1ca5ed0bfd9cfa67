import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

import { t } from "../../pages/tessavine/lib/i18n.js";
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

// The client's and the pages' name checks agree on every case of one table (the keeper's test reads it too).
test("the pages refuse the profile names the client refuses", async () => {
    const model = await import("../../pages/tessavine/lib/profiles.js");
    const cases = JSON.parse(readFileSync(new URL("profile-names.json", here), "utf8"));
    for (const { case: name, name: text, accepted } of cases)
        assert.equal(model.nameProblem(text) === "", accepted, `${name}: ${model.nameProblem(text)}`);
    for (const key of ["profiles.problem.invisible", "profiles.problem.control", "profiles.problem.long"])
        assert.notEqual(t(key), key);
    assert.equal(model.nameProblem("\u200bx"), "profiles.problem.invisible");
});

test("profile names, one device's rules and the dry run's changes", async () => {
    const model = await import("../../pages/tessavine/lib/profiles.js");
    assert.equal(model.nameProblem("Game"), "");
    assert.equal(model.nameProblem("   "), "profiles.problem.empty");
    assert.equal(model.nameProblem("x".repeat(65)), "profiles.problem.long");
    assert.equal(model.nameProblem("a\tb"), "profiles.problem.control");
    const others = [{ program: "", Version: "K", profile: "Work" }];
    const merged = model.mergeRules(others.concat([{ program: "old", Version: "M", profile: "P" }]), "M", [
        { program: "", profile: "Office" }, { program: " firefox-esr ", profile: "Web" }, { program: "firefox-esr", profile: "Game" },
        { program: "steam", profile: "" }]);
    assert.deepEqual(merged, [others[0], { program: "", Version: "M", profile: "Office" },
        { program: "firefox-esr", Version: "M", profile: "Game" }]);
    assert.deepEqual(model.parseProfiles('[{"name":"A","active":true},{"name":2},{"name":"B"}]'),
        [{ name: "A", active: true }, { name: "B", active: false }]);
    assert.deepEqual(model.parseProfiles("ListProfiles failed"), []);
    assert.equal(model.backupName("TSV-MOUSE-M100", new Date("2026-12-13T10:00:00Z")), "M100-2026-12-13.backup");
    assert.equal(model.parseChanges('[{"region":"property","offset":"0d","old":"01","new":"02","what":"button 3"}]')[0].what, "button 3");
});

test("a profile activated elsewhere moves the active mark", async () => {
    const model = await import("../../pages/tessavine/lib/profiles.js");
    const listed = [{ name: "A", active: true }, { name: "B", active: false }];
    assert.deepEqual(model.markActive(listed, "B"), [{ name: "A", active: false }, { name: "B", active: true }]);
    assert.deepEqual(listed[0], { name: "A", active: true }, "the list shown is not changed in place");
    assert.equal(model.markActive(listed, "C"), null, "a profile the page never listed: list again");
});

test("pointer acceleration is offered from none to the strongest", () => {
    const acceleration = POINTER_SETTINGS.find((s) => s.id === "acceleration");
    assert.deepEqual(acceleration.choices.map((n) => t("pointer.acceleration." + n, {}, "en")), ["Off", "Low", "Medium", "High"]);
});
