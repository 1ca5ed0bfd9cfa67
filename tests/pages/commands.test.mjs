import assert from "node:assert/strict";
import { test } from "node:test";

import * as commands from "../../pages/tessavine/lib/commands.js";

test("every member of a button assignment is text", () => {
    const request = commands.customButton({ version: "TSV-MOUSE-M100", index: 16, task: "DPI+", type: "MOUSE" });
    assert.deepEqual(request, {
        FuncName: "CustomButton", Version: "TSV-MOUSE-M100", Mode: "1", TaskIndex: "16", Task: "DPI+",
        TaskType: "MOUSE", PlayCount: "1", PlayDelay: "0", PlayType: "1", PointTo: "",
    });
});

test("a frame of no lit keys still reaches the keyboard, as one key lit black", () => {
    // The client ignores a "Data" of fewer than four characters ("[]"): the keys would stay lit.
    const request = commands.notifyRGBDevice("K", new Map());
    assert.ok(request.Data.length >= 4);
    assert.deepEqual(request.Data.slice(2, -2).split('","'), ["ESC#000000"]);
});

test("lighting data is the JSON text of the key items the client cuts apart", () => {
    const request = commands.notifyRGBDevice("K", new Map([["ESC", "ff0000"], ["F1", "#00FF00"]]));
    assert.equal(request.Data, '["ESC#FF0000","F1#00FF00"]');
    // The client drops two characters at each end and splits at '","'.
    assert.deepEqual(request.Data.slice(2, -2).split('","'), ["ESC#FF0000", "F1#00FF00"]);
});

test("device code strings", () => {
    assert.equal(commands.codeString([1, 0x2a, 255, 256]), "0x01,0x2A,0xFF,0x00");
});

test("device lists: only device objects with a key", () => {
    assert.deepEqual(commands.parseDevices('[{"Version":"A"},{"Sn":"x"},null]'), [{ Version: "A" }]);
    assert.deepEqual(commands.parseDevices("not json"), []);
    assert.deepEqual(commands.parseDevices('{"Version":"A"}'), []);
});

test("music events carry their members as text", () => {
    assert.deepEqual(commands.musicPlay("SeekPosition", { RefreshPosition: 1500 }),
        { FuncName: "RGBMusicPlay", Event: "SeekPosition", RefreshPosition: "1500" });
});

test("game mode's switch and mode go as text, and only the members given", () => {
    assert.deepEqual(commands.setGameMode({ on: true }), { FuncName: "SetGameMode", On: "true" });
    assert.deepEqual(commands.setGameMode({ mode: -1 }), { FuncName: "SetGameMode", Mode: "-1" });
    assert.deepEqual(commands.setGameMode({ on: false, mode: 2 }), { FuncName: "SetGameMode", On: "false", Mode: "2" });
    assert.deepEqual(commands.getGameMode(), { FuncName: "GetGameMode" });
});

test("every request is built in the request module: no other page file writes a command name of its own", async () => {
    const { readdirSync, readFileSync, statSync } = await import("node:fs");
    const { join } = await import("node:path");
    const root = new URL("../../pages/", import.meta.url).pathname;
    const files = [];
    const walk = (dir) => readdirSync(dir).forEach((name) => {
        const path = join(dir, name);
        if (statSync(path).isDirectory())
            walk(path);
        else if (name.endsWith(".js"))
            files.push(path);
    });
    walk(root);
    const own = files.filter((f) => !/tessavine\/lib\/(commands|bridge)\.js$/.test(f))
        .filter((f) => /FuncName|\brequest\s*\(\s*"[A-Z]/.test(readFileSync(f, "utf8")));
    assert.deepEqual(own.map((f) => f.slice(root.length)), []);
});

test("profile, backup and client requests carry their members as the client reads them", () => {
    const cases = [
        [commands.listProfiles("V"), { FuncName: "ListProfiles", Version: "V" }],
        [commands.renameProfile("V", "A", "B"), { FuncName: "RenameProfile", Version: "V", Name: "A", NewName: "B" }],
        [commands.setProfileRules([{ program: "", Version: "V", profile: "P" }]),
            { FuncName: "SetProfileRules", Rules: [{ program: "", Version: "V", profile: "P" }] }],
        [commands.restoreDevice("V", "f.backup", { dryRun: true }), { FuncName: "RestoreDevice", Version: "V", FilePath: "f.backup", DryRun: "true" }],
        [commands.restoreDevice("V", "f.backup", { confirm: true }),
            { FuncName: "RestoreDevice", Version: "V", FilePath: "f.backup", DryRun: "false", Confirm: "true" }],
        [commands.getDeviceSettings("TSV-MOUSE-M100"), { FuncName: "GetDeviceSettings", Version: "TSV-MOUSE-M100" }],
        [commands.startWithDesktop("?"), { FuncName: "StartWithDesktop", Enable: "?" }],
        [commands.openView("u", 1160, 720), { FuncName: "OpenView", Url: "u", Width: "1160", Height: "720" }],
    ];
    for (const [request, wanted] of cases)
        assert.deepEqual(request, wanted);
    // The client minimises on exactly this text.
    assert.equal(JSON.stringify(commands.minimiseWindow()), '{"FuncName":"MinisizeWindow"}');
});
