// The button picker labels every function of the command packets the client ships in our own words, and
// sends the packets' commands unchanged.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

import { pickerGroups } from "../../pages/tessavine/lib/functions.js";
import { LANGUAGES } from "../../pages/tessavine/lib/i18n.js";

const resources = resolve(dirname(fileURLToPath(import.meta.url)), "../../src/profiles/resources");

// The page's reading of a packet (conf.js readPacket, which needs a DOM), from the packet file.
function readPacketFile(name) {
    const text = readFileSync(resolve(resources, name), "utf8");
    const unescape = (s) => s.replace(/&gt;/g, ">").replace(/&lt;/g, "<").replace(/&quot;/g, "\"").replace(/&amp;/g, "&");
    return Array.from(text.matchAll(/<Packet Index="([^"]*)" Name="([^"]*)"[^>]*>([\s\S]*?)<\/Packet>/g), ([, index, group, body]) => ({
        index, group: unescape(group),
        items: Array.from(body.matchAll(/<Item [^>]*Name="([^"]*)" Command="([^"]*)"[^>]*Type="([^"]*)"/g), ([, name, command, type]) => ({
            name: unescape(name), command: unescape(command), type: type.toLowerCase() === "keyboard" ? "HOTKEY" : "MOUSE",
        })),
    }));
}

test("every function has a label of ours in every language; the commands go out unchanged", () => {
    for (const { code, packet: file } of LANGUAGES) {
        const packet = readPacketFile(file);
        assert.ok(packet.length >= 2 && packet.every((g) => g.items.length), file);
        const groups = pickerGroups(packet, code);
        groups.forEach((group, g) => {
            assert.ok(group.group, `${code}: group ${g} has no name`);
            // Every combination of the packet once, in the packet's order.
            const distinct = packet[g].items.map((i) => [i.command, i.type])
                .filter(([c, t], at, all) => all.findIndex(([c2, t2]) => c2 === c && t2 === t) === at);
            assert.deepEqual(group.items.map((i) => [i.command, i.type]), distinct, code);
            group.items.forEach((item) => {
                const raw = packet[g].items.find((i) => i.command === item.command && i.type === item.type).name;
                assert.ok(item.label.trim(), `${code}: ${item.command} has no label`);
                if (code === "zh")
                    return;
                // The client's own identifiers ("COPY", "LEFT CLICK", "DPI+") and Chinese never show in English or French.
                assert.notEqual(item.label, raw, `${code}: ${item.command} shows the client's name`);
                assert.match(item.label, /\p{Ll}/u, `${code}: ${item.command} is labelled "${item.label}"`);
                assert.doesNotMatch(item.label, /\p{Script=Han}/u, `${code}: ${item.command}`);
            });
            if (code !== "zh")
                assert.notEqual(group.group, packet[g].group, `${code}: group ${packet[g].group}`);
        });
    }
});

test("a key combination shows its keys; a name the packet gives keeps it", () => {
    const packet = [{ index: "0", group: "SHORTCUT", items: [{ name: "COPY", command: "Ctrl+C", type: "HOTKEY" }] },
        { index: "6", group: "游戏", items: [{ name: "回城", command: "Alt+W", type: "HOTKEY" }] }];
    assert.deepEqual(pickerGroups(packet, "en"), [{ group: "Shortcuts", items: [{ label: "Copy (Ctrl+C)", command: "Ctrl+C", type: "HOTKEY" }] },
        { group: "游戏", items: [{ label: "回城 (Alt+W)", command: "Alt+W", type: "HOTKEY" }] }]);
});

test("no two entries of a group give the same key combination", () => {
    for (const { code, packet: file } of LANGUAGES) {
        for (const group of pickerGroups(readPacketFile(file), code)) {
            const commands = group.items.map((item) => item.command);
            assert.deepEqual(commands.filter((c, i) => commands.indexOf(c) !== i), [], file + " " + group.group);
        }
    }
    // Actions sharing one combination are named together on its one entry.
    const [group] = pickerGroups([{ index: "9", group: "Game", items: [
        { name: "Home", command: "Alt+W", type: "HOTKEY" }, { name: "Shield", command: "Alt+W", type: "HOTKEY" },
        { name: "Map", command: "M", type: "HOTKEY" }] }], "en");
    assert.deepEqual(group.items.map((i) => i.label), ["Home / Shield (Alt+W)", "Map (M)"]);
});
