import assert from "node:assert/strict";
import { test } from "node:test";

import * as vmap from "../../pages/tessavine/lib/virtualmap.js";

const TEMPLATE = `<?xml version="1.0" encoding="utf-8"?>
<map>
  <key name="左键" vkcode="" scancode="1" flag="10" hidcode="" type="" playtype="1" playcount="1" playdelay="0"/>
  <key name="A" vkcode="65" scancode="30" flag="0" hidcode="04" type="" playtype="1" playcount="1" playdelay="0"/>
  <key name="Q" vkcode="81" scancode="16" flag="0" hidcode="14" type="" playtype="1" playcount="1" playdelay="0"/>
</map>`;

test("the template's rows keep their order, codes and kind", () => {
    const rows = vmap.parseTemplate(TEMPLATE);
    assert.deepEqual(rows.map((r) => [r.name, r.scancode, r.flag, r.mouse]),
        [["左键", "1", "10", true], ["A", "30", "0", false], ["Q", "16", "0", false]]);
    assert.deepEqual(vmap.parseTemplate("not xml"), []);
});

test("an assigned row carries type, play settings and its value; the others stay bare", () => {
    const rows = vmap.parseTemplate(TEMPLATE);
    const text = vmap.buildMap(rows, new Map([
        ["30:0", { type: "Keyboard", value: "ctrl+c", playType: 2, count: 3, delay: 40 }],
        ["1:10", { type: "Text", value: 'a<b & "c"', playType: 9, count: -5, delay: "x" }],
    ]));
    assert.match(text, /<key name="A" vkcode="65" scancode="30" flag="0" hidcode="04" type="Keyboard" playtype="2" playcount="3" playdelay="40"><value value="ctrl\+c"\/><\/key>/);
    // Out-of-range numbers are brought into range and the value is escaped.
    assert.match(text, /scancode="1" flag="10" hidcode="" type="Text" playtype="4" playcount="1" playdelay="0"><value value="a&lt;b &amp; &quot;c&quot;"\/>/);
    assert.match(text, /<key name="Q" [^>]*\/>/);
    assert.equal(vmap.parseTemplate(text).length, 3);
});

test("assignments that cannot play are not sent", () => {
    assert.equal(vmap.problem({ type: "macro", value: "  " }), "game.problem.empty");
    assert.equal(vmap.problem({ type: "Mouse", value: "双击()" }), "game.problem.click");
    assert.equal(vmap.problem({ type: "Mouse", value: "单击右键()" }), "");
    const text = vmap.buildMap(vmap.parseTemplate(TEMPLATE), new Map([["16:0", { type: "macro", value: "" }]]));
    assert.doesNotMatch(text, /<value/);
});

test("mode switch messages", () => {
    assert.equal(vmap.switchedMode('SwitchMode("-1")'), -1);
    assert.equal(vmap.switchedMode('SwitchMode("2")'), 2);
    assert.equal(vmap.switchedMode('SwitchMode("7")'), null);
    assert.equal(vmap.switchedMode("pageError"), null);
});

test("game mode's state is read from the client's text, and nothing else", () => {
    assert.deepEqual(vmap.gameModeState('{"On":true,"Mode":1,"Devices":["lab keyboard 1"]}'),
        { on: true, mode: 1, devices: ["lab keyboard 1"] });
    assert.deepEqual(vmap.gameModeState({ On: false, Mode: -1, Devices: [] }), { on: false, mode: -1, devices: [] });
    for (const bad of ["", "not json", '{"On":"yes","Mode":1}', '{"On":true,"Mode":3}', '{"On":true}', "null"])
        assert.equal(vmap.gameModeState(bad), null, bad);
});

test("each mode's map has a place of its own, the default mode's where the one map always was", () => {
    assert.equal(vmap.mapStoreKey(-1), "tessavine.gameMap");
    assert.deepEqual([0, 1, 2].map(vmap.mapStoreKey), ["tessavine.gameMap.mode0", "tessavine.gameMap.mode1", "tessavine.gameMap.mode2"]);
});
