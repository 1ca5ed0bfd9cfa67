import assert from "node:assert/strict";
import { test } from "node:test";

import { CommandError } from "../../pages/tessavine/lib/bridge.js";
import { LANGUAGES } from "../../pages/tessavine/lib/i18n.js";
import { describeError } from "../../pages/tessavine/lib/messages.js";
import { failureSentence, SENTENCES, successSentence } from "../../pages/tessavine/lib/replies.js";

const M100 = { Version: "TSV-MOUSE-M100" };
const K200 = { Version: "TSV-KEYBD-K200" };
const gone = { connected: () => false };

// Every failure the client answers the pages with: [command, reply text, request members, context, English sentence].
const FAILURES = [
    ["CustomButton", "writeDevices failed!", M100, gone, "Could not write to M100: it is not connected. Plug it in and try again."],
    ["CustomButton", "writeDevices failed!", M100, {}, "Could not write to M100. Check its cable and try again."],
    ["WriteDeviceMultimedia", "writeDevices failed!", M100, gone, "Could not write to M100: it is not connected. Plug it in and try again."],
    ["WriteDeviceSn", "writeDevices failed!", K200, {}, "Could not write to K200. Check its cable and try again."],
    ["RestDevice", "RestDevice failed", M100, {}, "Could not restore the factory settings of M100. Check its cable and try again."],
    ["RestButtonData", "RestButtonData failed", K200, {}, "Could not restore the factory settings of K200. Check its cable and try again."],
    ["GetDeviceSettings", "GetDeviceSettings failed: no device TSV-MOUSE-M100", M100, {}, "Could not read M100: it is not connected. Plug it in and try again."],
    ["ListProfiles", "ListProfiles failed: no device TSV-KEYBD-K200", K200, {}, "Could not read K200: it is not connected. Plug it in and try again."],
    ["ActivateProfile", "ActivateProfile failed: no device TSV-MOUSE-M100", M100, {}, "Could not write to M100: it is not connected. Plug it in and try again."],
    ["ActivateProfile", "ActivateProfile failed: no profile Game", { ...M100, Name: "Game" }, {}, "There is no profile named Game."],
    ["RenameProfile", "RenameProfile failed: a profile Office exists already", M100, {}, "A profile named Office exists already."],
    ["RenameProfile", "RenameProfile failed: a profile name has 1 to 64 characters, not only spaces, and no control characters", M100, {},
        "A profile name has 1 to 64 characters, not only spaces."],
    ["SaveProfile", "SaveProfile failed: cannot write /home/u/.config/tessavine/profiles.json", M100, {}, "The file profiles.json cannot be written."],
    ["SetProfileRules", "SetProfileRules failed: Rules: not an array", {}, {}, "The rules could not be saved. Try again."],
    ["GetProfileRules", "GetProfileRules failed: cannot be read", {}, {}, "The rules could not be saved. Try again."],
    ["BackupDevice", "BackupDevice failed: the file name must name a file inside the backups folder", M100, {}, "Choose a file name inside the backups folder."],
    ["RestoreDevice", "RestoreDevice failed: cannot read /x/backups/M100.backup", M100, {}, "The file M100.backup cannot be read."],
    ["RestoreDevice", "RestoreDevice failed: the checksum does not match: the file is damaged or was changed", M100, {}, "This file is not a backup, or it is damaged."],
    ["RestoreDevice", "RestoreDevice failed: the backup is of a M050, not of a M100", M100, {}, "This file is a backup of a M050, not of M100."],
    ["RestoreDevice", "RestoreDevice failed: the backup is of the device with serial A1, this one has B2; send Confirm true to restore anyway",
        M100, {}, "This file is a backup of another M100 (serial A1); this one has serial B2."],
    ["RefreshVirtualDrive", "RefreshVirtualDrive failed!", {}, {}, "Game mode could not take the map: the virtual keyboard and mouse are not available."],
    ["SaveCommand", "SaveCommand is failed!", {}, {}, "The macro file could not be saved."],
    ["LoadCommand", "LoadCommand file failed!", {}, {}, "The macro file could not be read."],
    ["OpenFileDialog", "doesn't select file", {}, {}, "No file was chosen."],
    ["modifyMouseAcce", "modifyMouseAccel failed", {}, {}, "The system pointer setting could not be changed."],
    ["modifyMouseDoubleClick", "modifyMouseDoubleClick failed", {}, {}, "The system pointer setting could not be changed."],
    ["StartWithDesktop", "StartWithDesktop failed", {}, {}, "The start with the desktop could not be changed."],
    ["ModifyFileFromStr", "ModifyFileFromStr failed", {}, {}, "The file could not be read or written."],
    ["ReadFileToStr", "queryProfile load xml file failed!", {}, {}, "The file could not be read or written."],
    ["SomethingNew", "SomethingNew failed: an unexpected reason", {}, {}, "That did not work. Try again."],
];

// Successful replies the pages used to show as they came.
const SUCCESSES = [
    ["RestDevice", "RestDevice success", M100, "The mouse is back to its factory settings."],
    ["RestDevice", "RestDevice success", K200, "The keyboard is back to its factory settings."],
    ["RestButtonData", "RestButtonData success", M100, "The buttons of M100 have their factory functions again."],
    ["SaveCommand", "SaveCommand Success!", {}, "The macro file is saved."],
    ["CustomButton", "writeDevices success!", M100, "Written to M100."],
    ["ActivateProfile", "ActivateProfile success: 1 stretches written", M100, "Written to M100."],
];

const CJK = /[\u3400-\u9fff]/;
const commandWords = (command) => [command, command.toLowerCase()];

function assertForPeople(text, command, reply, code, what) {
    assert.ok(text.trim().length > 3, what + " is empty");
    for (const word of commandWords(command))
        assert.ok(!text.includes(word), `${what} names the command: ${text}`);
    assert.ok(!text.includes(reply), `${what} repeats the reply: ${text}`);
    assert.ok(!/success|failed|writeDevices|“|”/.test(text), `${what} carries reply words: ${text}`);
    if (code === "zh")
        assert.match(text, CJK, what);
    else
        assert.doesNotMatch(text, CJK, what);
}

test("every failure reply becomes a sentence in English", () => {
    for (const [command, reply, members, context, expected] of FAILURES)
        assert.equal(failureSentence({ command, text: reply, members }, context, "en"), expected, command + " " + reply);
});

test("every successful reply that reaches the screen becomes a sentence in English", () => {
    for (const [command, , members, expected] of SUCCESSES)
        assert.equal(successSentence(command, members, "en"), expected, command);
    assert.equal(successSentence("GetDevicesList", {}, "en"), "", "a read says nothing of its own");
});

test("no sentence in any language names a command or repeats a reply", () => {
    for (const { code } of LANGUAGES) {
        for (const [command, reply, members, context] of FAILURES)
            assertForPeople(failureSentence({ command, text: reply, members }, context, code), command, reply, code, `${code} ${command}`);
        for (const [command, reply, members] of SUCCESSES)
            assertForPeople(successSentence(command, members, code), command, reply, code, `${code} ${command} success`);
        for (const kind of ["timeout", "canceled", "unavailable", "invalid"])
            assertForPeople(failureSentence({ kind, command: "GetMusicInfo" }, {}, code), "GetMusicInfo", "GetMusicInfo", code, code + " " + kind);
    }
});

test("every sentence has all three languages with the same placeholders", () => {
    for (const [key, row] of Object.entries(SENTENCES)) {
        const wanted = (row.en.match(/\{\w+\}/g) || []).sort();
        for (const { code } of LANGUAGES) {
            assert.equal(typeof row[code], "string", key + " " + code);
            assert.deepEqual((row[code].match(/\{\w+\}/g) || []).sort(), wanted, key + " " + code);
        }
        assert.notEqual(row.fr, row.en, key + ": French is English");
    }
});

test("the message area's errors come from the table, with the device the request named", () => {
    const cases = [
        [new CommandError("failure", "RestDevice", 0, "RestDevice failed", M100), "Could not restore the factory settings of M100. Check its cable and try again."],
        [Object.assign(new CommandError("timeout", "GetMusicInfo", 0, ""), { timeoutMs: 8000 }), "tessavine did not answer within 8 s. Try again."],
        [new CommandError("unavailable", "X", 0, ""), "This page is not connected to tessavine. Open it from the tessavine window."],
    ];
    for (const [error, expected] of cases)
        assert.equal(describeError(error, {}), expected.replace(/tessavine did/, "tessavine did"));
    assert.equal(describeError(new CommandError("failure", "CustomButton", 0, "writeDevices failed!", M100), gone),
        "Could not write to M100: it is not connected. Plug it in and try again.");
});
