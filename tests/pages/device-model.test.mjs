import assert from "node:assert/strict";
import { test } from "node:test";

import { coloursFrame, DeviceModel, frameColours, NotWritable, parseSettings, requestOf, sameBlockValue } from "../../pages/tessavine/lib/device-model.js";
import { UndoStack } from "../../pages/tessavine/lib/undo.js";

// A "GetDeviceSettings" reply of an M100 as the client gives it.
function reply({ dpi1 = "800", colour = "FF0000", middle = null, keyLighting = "" } = {}) {
    return JSON.stringify({
        Version: "TSV-MOUSE-M100", Configuration: "TM601",
        Sn: { value: "M100-000001", source: "device" }, Firmware: { value: "11", source: "device" },
        Profile: { value: "", source: "store" }, KeyLighting: { value: keyLighting, source: "default" },
        Buttons: [
            { Name: "左键", Mode: "1", TaskIndex: "11", Task: "左键", TaskType: "MOUSE", PlayCount: "1", PlayDelay: "0", PlayType: "1", PointTo: "", source: "device" },
            middle || { Name: "中键", Mode: "1", TaskIndex: "13", Task: "单击中键()", TaskType: "MOUSE", PlayCount: "1", PlayDelay: "0", PlayType: "1", PointTo: "", source: "device" },
        ],
        Blocks: [
            { Name: "Dpi1", Index: "44", Length: "5", DrviceDataCode: dpi1, source: "device" },
            { Name: "LightRGB1", Index: "57", Length: "3", DrviceDataCode: colour, source: "store" },
            { Name: "Reportrate", Index: "91", Length: "1", DrviceDataCode: "0x01", source: "default" },
        ],
    });
}

// A client that holds the device's blocks and buttons, answers "GetDeviceSettings" from them, and records each request.
function fakeClient(options = {}) {
    const sent = [];
    const state = { failing: new Set(), device: { ...options } };
    const bridge = {
        async request(command) {
            sent.push(command);
            if (state.failing.has(command.FuncName))
                throw Object.assign(new Error("failed"), { name: "CommandError", command: command.FuncName });
            if (command.FuncName === "GetDeviceSettings")
                return reply(state.device);
            if (command.FuncName === "WriteDeviceMultimedia" && command.Index === "44")
                state.device.dpi1 = command.DrviceDataCode;
            if (command.FuncName === "WriteDeviceMultimedia" && command.Index === "57")
                state.device.colour = command.DrviceDataCode;
            return "writeDevices success!";
        },
    };
    return { bridge, sent, state, writes: () => sent.filter((c) => c.FuncName !== "GetDeviceSettings") };
}

test("a reply is read into blocks by index and buttons by mode and index", () => {
    const settings = parseSettings(reply({ middle: { Name: "中键", Mode: "1", TaskIndex: "13", Raw: "01,00,01", source: "device" } }));
    assert.equal(settings.serial, "M100-000001");
    assert.equal(settings.firmware, "11");
    assert.equal(settings.blocks.get("44").value, "800");
    assert.equal(settings.blocks.get("57").source, "store");
    assert.equal(settings.buttons.get("1:11").task, "左键");
    assert.equal(settings.buttons.get("1:13").raw, "01,00,01");
    for (const bad of ["", "GetDeviceSettings failed: no device TSV-MOUSE-M100", "[]", "{}"])
        assert.equal(parseSettings(bad), null, bad);
});

test("block values compare as the device stores them", () => {
    const cases = [["0x1", "0x01", 1, true], ["0x01", "0x02", 1, false], ["ff0000", "#FF0000", 3, true], ["800", "0800", 5, true],
        ["800", "1200", 5, false]];
    for (const [a, b, length, same] of cases)
        assert.equal(sameBlockValue(a, b, length), same, `${a} ${b}`);
});

test("a kept frame reads back as the key colours it was made of", () => {
    const colours = new Map([["ESC", "FF0000"], ["W", "00FF00"], ["NUMPERIOD", "0000FF"]]);
    const frame = coloursFrame(colours);
    assert.equal(frame.length, 2048);
    assert.deepEqual(frameColours(frame), colours);
    // Q is position 43: its colour starts at byte 8 + 3 x 43.
    assert.equal(coloursFrame(new Map([["Q", "ABCDEF"]])).slice(2 * (8 + 3 * 43), 2 * (8 + 3 * 44)), "ABCDEF");
    assert.deepEqual(frameColours(""), new Map());
});

test("a write sends only what differs from the device, and the model follows it", async () => {
    const client = fakeClient();
    const model = new DeviceModel(client.bridge, "TSV-MOUSE-M100");
    assert.equal(await model.load(), true);
    const sent = await model.write([
        { kind: "block", index: "44", length: "5", value: "1200" },
        { kind: "block", index: "57", length: "3", value: "ff0000" },
        { kind: "block", index: "91", length: "1", value: "0x1" },
        { kind: "button", mode: "1", index: "13", task: "单击中键()", type: "MOUSE", pointTo: "中键" },
    ]);
    assert.equal(sent, 1);
    assert.deepEqual(client.writes(), [{ FuncName: "WriteDeviceMultimedia", Version: "TSV-MOUSE-M100", Index: "44", Length: "5", DrviceDataCode: "1200" }]);
    assert.equal(model.block(44).value, "1200");
});

test("undo writes back what the device held, not the model's defaults; a failed step stays", async () => {
    // The device holds 2000 on stage 2, set behind the client's back.
    const client = fakeClient({ dpi1: "2000" });
    const model = new DeviceModel(client.bridge, "TSV-MOUSE-M100");
    await model.load();
    const stack = new UndoStack();
    await stack.push(model.step("DPI", [{ kind: "block", index: "44", length: "5", value: "1200" }]));
    assert.equal(client.state.device.dpi1, "1200");
    client.state.failing.add("WriteDeviceMultimedia");
    await assert.rejects(stack.undo());
    assert.equal(model.block(44).value, "1200", "the page still shows what the device holds");
    assert.equal(stack.canUndo, true);
    client.state.failing.clear();
    await stack.undo();
    assert.equal(client.state.device.dpi1, "2000");
    assert.equal(model.block(44).value, "2000");
    await stack.redo();
    assert.equal(client.state.device.dpi1, "1200");
    // Nothing to change makes no step.
    assert.equal(model.step("DPI", [{ kind: "block", index: "44", length: "5", value: "1200" }]), null);
});

test("a button the device holds in bytes no request makes cannot be written back", async () => {
    const client = fakeClient({ middle: { Name: "中键", Mode: "1", TaskIndex: "13", Raw: "01,00,01,00", source: "device" } });
    const model = new DeviceModel(client.bridge, "TSV-MOUSE-M100");
    await model.load();
    const step = model.step("middle", [{ kind: "button", mode: "1", index: "13", task: "DPI+", type: "MOUSE", pointTo: "中键" }]);
    await step.apply();
    assert.equal(model.button(13).task, "DPI+");
    await assert.rejects(step.revert(), NotWritable);
});

test("a block the device holds in bytes no block value makes is changed, but not written back", async () => {
    const client = fakeClient();
    const model = new DeviceModel(client.bridge, "TSV-MOUSE-M100");
    await model.load();
    model.settings.blocks.get("91").raw = "07,07";
    const step = model.step("rate", [{ kind: "block", index: "91", length: "1", value: "0x01" }]);
    assert.ok(step, "a raw block differs from any value");
    await step.apply();
    assert.equal(model.block(91).raw, null);
    await assert.rejects(step.revert(), NotWritable);
});

test("without an answer from the device, writes are still followed, and what it held is never guessed", async () => {
    const client = fakeClient();
    client.state.failing.add("GetDeviceSettings");
    const model = new DeviceModel(client.bridge, "TSV-MOUSE-M100");
    assert.equal(await model.load(), false);
    const step = model.step("DPI", [{ kind: "block", index: "44", length: "5", value: "1200" }]);
    await step.apply();
    assert.equal(model.block(44).value, "1200");
    assert.equal(model.step("DPI", [{ kind: "block", index: "44", length: "5", value: "1200" }]), null);
    await assert.rejects(step.revert(), NotWritable);
    assert.equal(client.writes().length, 1);
});

test("an undo puts back every part it knows, and says it could not put back the rest", async () => {
    const client = fakeClient({ dpi1: "2000" });
    const model = new DeviceModel(client.bridge, "TSV-MOUSE-M100");
    await model.load();
    // Block 99 is not in the reply: what it held is not known.
    const step = model.step("both", [{ kind: "block", index: "44", length: "5", value: "1200" },
        { kind: "block", index: "99", length: "1", value: "0x02" }]);
    await step.apply();
    await assert.rejects(step.revert(), NotWritable);
    assert.equal(client.state.device.dpi1, "2000");
    assert.equal(model.block(44).value, "2000");
});

test("listeners hear each load and each write", async () => {
    const client = fakeClient();
    const model = new DeviceModel(client.bridge, "TSV-MOUSE-M100");
    const heard = [];
    model.onChange((m, what) => heard.push(what.loaded ? "load" : "write"));
    await model.load();
    await model.write([{ kind: "block", index: "57", length: "3", value: "00FFFF" }]);
    await model.write([{ kind: "block", index: "57", length: "3", value: "00ffff" }]);
    client.state.failing.add("GetDeviceSettings");
    assert.equal(await model.load(), false);
    assert.deepEqual(heard, ["load", "write"]);
    assert.equal(model.block(57).value, "00FFFF", "a failed load keeps what was known");
});

test("key colours written or put back are a setting the client keeps at once, not a preview", () => {
    const request = requestOf("TSV-KEYBD-K200", { kind: "keys", frame: new Map([["ESC", "FF0000"]]) });
    assert.equal(request.FuncName, "NotifyRGBDevice");
    assert.equal(request.Source, "setting");
    assert.deepEqual(JSON.parse(request.Data), ["ESC#FF0000"]);
});
