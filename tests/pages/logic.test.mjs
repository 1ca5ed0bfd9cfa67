import assert from "node:assert/strict";
import { test } from "node:test";

import * as keyboard from "../../pages/tessavine/lib/keyboard.js";
import { LatestOnlySender } from "../../pages/tessavine/lib/limiter.js";
import * as macro from "../../pages/tessavine/lib/macro.js";
import * as spectrum from "../../pages/tessavine/lib/spectrum.js";

test("the lighting matrix holds the client's key positions", () => {
    const byName = new Map(keyboard.keys().map((k) => [k.name, k.position]));
    assert.equal(byName.get("ESC"), 0);
    assert.equal(byName.get("A"), 64);
    assert.equal(byName.get("SPACEBAR"), 110);
    assert.equal(byName.get("NUMPERIOD"), 124);
    assert.equal(byName.size, keyboard.keys().length);
    assert.deepEqual(keyboard.keysBetween(byName.get("Q") && keyboard.keys().find((k) => k.name === "Q"),
        keyboard.keys().find((k) => k.name === "S")).map((k) => k.name), ["Q", "W", "A", "S"]);
});

test("keys on either side are named by their side", () => {
    assert.deepEqual(keyboard.sidedKey("LSHIFT"), { side: "left", key: "Shift" });
    assert.deepEqual(keyboard.sidedKey("RCTRL"), { side: "right", key: "Ctrl" });
    assert.equal(keyboard.sidedKey("Backspace"), null);
    assert.equal(keyboard.sidedKey("L"), null);
});

test("macro text round trip and the client's dropping rules", () => {
    const text = "键盘按下(A)延迟(20)键盘弹起(A)鼠标按下(左键)绝对定位XY(10,20)";
    assert.equal(macro.toText(macro.parse(text)), text);
    assert.deepEqual(macro.parse("未知(1)延迟()键盘按下(B)(x)"), [{ kind: "keyDown", value: "B" }]);
});

test("device memory of a macro: 3 bytes a record, moves take one or two", () => {
    const steps = macro.parse("键盘按下(A)延迟(20)键盘弹起(A)绝对定位XY(1,2)相对定位XY(5,0)");
    assert.equal(macro.deviceBytes(steps), 3 * (1 + 1 + 1 + 2 + 1));
});

test("recorded events become steps with their real delays", () => {
    const steps = macro.fromEvents([
        { type: "keydown", code: "ControlLeft", at: 1000 },
        { type: "keydown", code: "KeyC", at: 1040 },
        { type: "keydown", code: "KeyC", at: 1070 }, // a repeat
        { type: "keyup", code: "KeyC", at: 1100 },
        { type: "keyup", code: "ControlLeft", at: 1100 },
        { type: "mousedown", button: 2, at: 1300 },
        { type: "keydown", code: "Unidentified", at: 1301 },
        { type: "wheel", deltaY: -3, at: 1400 },
        { type: "mouseup", button: 2, at: 70000 },
    ]);
    assert.equal(macro.toText(steps), "键盘按下(CTRL)延迟(40)键盘按下(C)延迟(60)键盘弹起(C)键盘弹起(CTRL)延迟(200)"
        + "鼠标按下(右键)延迟(100)上滚动(1)延迟(65535)鼠标弹起(右键)");
});

test("click tracks become moves and clicks", () => {
    const track = "x:1,y:1Time:900;x:812,y:430Time:1000;junk;x:5,y:6Time:1250;";
    assert.equal(macro.toText(macro.fromTrack(track, 1000)),
        "绝对定位XY(812,430)鼠标按下(左键)鼠标弹起(左键)延迟(250)绝对定位XY(5,6)鼠标按下(左键)鼠标弹起(左键)");
});

test("the preview sender never queues: one under way, the latest waiting, 60 a second", async () => {
    let clock = 0;
    const timers = [];
    const sent = [];
    let release = null;
    const sender = new LatestOnlySender((v) => { sent.push(v); return new Promise((r) => { release = r; }); },
        { now: () => clock, setTimer: (fn, ms) => timers.push({ fn, at: clock + ms }) });
    assert.ok(sender.idle());
    for (let i = 0; i < 100; ++i)
        sender.push(i);
    assert.deepEqual(sent, [0]);
    release();
    await Promise.resolve();
    await Promise.resolve();
    // Too soon after the first: it waits for the interval, then sends only the latest.
    assert.deepEqual(sent, [0]);
    assert.equal(timers.length, 1);
    assert.ok(!sender.idle(), "a value is waiting");
    clock = timers[0].at;
    timers.shift().fn();
    assert.deepEqual(sent, [0, 99]);
    assert.ok(!sender.idle(), "a value is under way");
    // Over 10 s of pushes every millisecond, at most 60 a second go out.
    release();
    await Promise.resolve();
    await Promise.resolve();
    const start = clock;
    while (clock < start + 10000) {
        clock += 1;
        sender.push(clock);
        while (timers.length && timers[0].at <= clock)
            timers.shift().fn();
        if (release) {
            const r = release;
            release = null;
            r();
            await Promise.resolve();
            await Promise.resolve();
        }
    }
    assert.ok(sender.sent - 2 <= 601, "sent " + sender.sent);
    assert.ok(sender.sent - 2 >= 580, "sent " + sender.sent); // a 1 ms clock rounds 16.7 ms up
});

test("the preview keeps 60 a second when timers fire late, and never bursts", async () => {
    let clock = 0;
    const timers = [];
    const times = [];
    // Every timer fires 4 ms late, as a busy page's do.
    const sender = new LatestOnlySender((v) => { times.push(clock); },
        { now: () => clock, setTimer: (fn, ms) => timers.push({ fn, at: clock + ms + 4 }) });
    while (clock < 10000) {
        clock += 1;
        sender.push(clock);
        while (timers.length && timers[0].at <= clock)
            timers.shift().fn();
    }
    assert.ok(sender.sent >= 590 && sender.sent <= 601, "sent " + sender.sent);
    const gaps = times.slice(1).map((t, i) => t - times[i]);
    assert.ok(Math.min(...gaps) >= 8, "closest frames " + Math.min(...gaps) + " ms apart");
});

test("music data: the two channels averaged; anything else is no data", () => {
    const data = spectrum.parseMusicData('VisualizeMusice({"CurTime":"00:01","LeftChannel":[10,20],"Position":1000,"RightChannel":[30,40]})');
    assert.deepEqual(data, { levels: [20, 30], position: 1000, time: "00:01" });
    assert.equal(spectrum.parseMusicData("VisualizeMusice(oops)"), null);
    assert.equal(spectrum.parseMusicData("other"), null);
});

test("a spectrum becomes bars: loud lows light the left columns from the bottom", () => {
    const levels = new Array(257).fill(0);
    for (let i = 0; i < 13; ++i)
        levels[i] = 100; // the first band at full height
    const frame = spectrum.frameFor(levels, 100);
    assert.equal(frame.get("ESC"), "FF0000"); // column 0, top row
    assert.equal(frame.get("LCTRL"), "00FF00"); // column 0, bottom row
    assert.equal(frame.has("F1"), false);
    assert.equal(spectrum.frameFor(new Array(257).fill(0)).size, 0);
});

test("pitch-spaced bands put a 1 kHz tone in the middle and the gain follows the music", () => {
    const levels = new Array(257).fill(0);
    levels[12] = 10000; // 1 kHz at 44.1 kHz
    const heights = spectrum.logBands(levels);
    assert.equal(heights.length, 21);
    const loud = heights.findIndex((v) => v === 10000);
    assert.ok(loud >= 8 && loud <= 10, String(loud));
    assert.equal(heights.filter((v) => v > 0).length, 1);
    const frame = spectrum.frameFor(levels, 10000, spectrum.logBands);
    assert.equal(frame.size, [...frame.keys()].length);
    assert.ok(frame.size >= 5, "the tone's column is lit from the bottom");
    const gain = new spectrum.AutoGain({ decay: 0.5, floor: 100 });
    assert.equal(gain.update([50]), 100);
    assert.equal(gain.update([1000]), 1000);
    assert.equal(gain.update([0]), 500);
});

test("with two frames under way a slow round trip still allows 60 a second, and never a third", async () => {
    let clock = 0;
    const timers = [];
    const pending = [];
    const sender = new LatestOnlySender(() => new Promise((r) => pending.push({ r, at: clock + 25 })),
        { maxInFlight: 2, now: () => clock, setTimer: (fn, ms) => timers.push({ fn, at: clock + ms }) });
    while (clock < 10000) {
        clock += 1;
        sender.push(clock);
        while (timers.length && timers[0].at <= clock)
            timers.shift().fn();
        while (pending.length && pending[0].at <= clock) {
            pending.shift().r();
            await Promise.resolve();
            await Promise.resolve();
        }
        assert.ok(pending.length <= 2);
    }
    assert.equal(sender.mostInFlight, 2);
    assert.ok(sender.sent >= 570 && sender.sent <= 601, String(sender.sent));
});

test("every key of the keyboard's configuration has its own place on the drawing", async () => {
    const { readFileSync } = await import("node:fs");
    const text = readFileSync(new URL("../../src/profiles/resources/TK801", import.meta.url), "utf8");
    const names = Array.from(text.matchAll(/name="Button\d+"[^>]*value="([^"]*)"/g), (m) => m[1]);
    assert.ok(names.length > 100);
    const placed = names.map((n) => keyboard.matrixName(n));
    assert.deepEqual(names.filter((n, i) => !placed[i]), ["LED"], "keys without a place");
    const used = placed.filter(Boolean);
    assert.equal(new Set(used).size, used.length, "two keys on one place");
    const cases = [["Esc", "ESC"], ["~", "TILDE"], ["Num 7", "NUM7"], ["Num .", "NUMPERIOD"], ["PgDn", "PAGEDOWN"], ["Menu", "APPKEY"],
        ["LSHIFT", "LSHIFT"], ["q", "Q"], ["LED", ""]];
    for (const [conf, matrix] of cases)
        assert.equal(keyboard.matrixName(conf), matrix, conf);
});
