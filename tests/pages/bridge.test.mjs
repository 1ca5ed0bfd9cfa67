import assert from "node:assert/strict";
import { test } from "node:test";

import { Bridge, CommandError, commandName } from "../../pages/tessavine/lib/bridge.js";

// A page bridge that holds every query until the test answers it.
function fakeHost() {
    const host = { queries: new Map(), cancelled: [], callbacks: new Map(), nextId: 0 };
    host.ClientRequest = (query) => {
        const id = ++host.nextId;
        host.queries.set(id, query);
        return id;
    };
    host.cefQueryCancel = (id) => host.cancelled.push(id);
    host.setMessageCallback = (name, callback) => {
        if (!host.callbacks.has(name))
            host.callbacks.set(name, callback);
    };
    return host;
}

// Timers the test fires by hand.
function manualTimers() {
    const timers = new Map();
    let next = 0;
    return {
        setTimer: (fn, ms) => { timers.set(++next, { fn, ms }); return next; },
        clearTimer: (id) => timers.delete(id),
        fireAll: () => { for (const [id, t] of [...timers]) { timers.delete(id); t.fn(); } },
        count: () => timers.size,
    };
}

test("a success resolves with the reply text and clears its timer", async () => {
    const host = fakeHost();
    const timers = manualTimers();
    const bridge = new Bridge(host, timers);
    const reply = bridge.request({ FuncName: "GetDevicesList" });
    assert.equal(host.queries.get(1).request, '{"FuncName":"GetDevicesList"}');
    host.queries.get(1).onSuccess("[]");
    assert.equal(await reply, "[]");
    assert.equal(timers.count(), 0);
});

test("a failure rejects with the command, code and text", async () => {
    const host = fakeHost();
    const bridge = new Bridge(host, manualTimers());
    const seen = [];
    bridge.onFailure((e) => seen.push(e.kind));
    const reply = bridge.request({ FuncName: "RestDevice", Version: "X" });
    host.queries.get(1).onFailure(0, "RestDevice failed");
    await assert.rejects(reply, (e) => e instanceof CommandError && e.kind === "failure" && e.command === "RestDevice"
        && e.text === "RestDevice failed");
    assert.deepEqual(seen, ["failure"]);
});

test("no page waits forever: an unanswered request times out and its query is cancelled", async () => {
    const host = fakeHost();
    const timers = manualTimers();
    const bridge = new Bridge(host, timers);
    const reply = bridge.request({ FuncName: "ReadDevicesDpiVal" });
    timers.fireAll();
    await assert.rejects(reply, (e) => e.kind === "timeout" && e.command === "ReadDevicesDpiVal");
    assert.deepEqual(host.cancelled, [1]);
    // A late answer changes nothing.
    host.queries.get(1).onSuccess("late");
});

test("a cancelled query and a missing bridge are failures too", async () => {
    const host = fakeHost();
    const bridge = new Bridge(host, manualTimers());
    const reply = bridge.request("MoveWindow 1,2,3,4");
    host.queries.get(1).onFailure(-1, "The query has been canceled");
    await assert.rejects(reply, (e) => e.kind === "canceled" && e.command === "MoveWindow");
    await assert.rejects(new Bridge({}, manualTimers()).request({ FuncName: "x" }), (e) => e.kind === "unavailable");
    const throwing = fakeHost();
    throwing.ClientRequest = () => { throw new Error("Invalid arguments; expecting a single object"); };
    await assert.rejects(new Bridge(throwing, manualTimers()).request({ FuncName: "x" }), (e) => e.kind === "invalid");
});

test("events reach every listener through one registration", () => {
    const host = fakeHost();
    const bridge = new Bridge(host, manualTimers());
    const a = [];
    const b = [];
    bridge.on("DevicesChanged", (args) => a.push(args[0]));
    const stop = bridge.on("DevicesChanged", (args) => b.push(args[0]));
    host.callbacks.get("DevicesChanged")("DevicesChanged", [2]);
    stop();
    host.callbacks.get("DevicesChanged")("DevicesChanged", [1]);
    assert.deepEqual(a, [2, 1]);
    assert.deepEqual(b, [2]);
});

test("command names of JSON and text requests", () => {
    assert.equal(commandName('{"FuncName":"GetMusicInfo"}'), "GetMusicInfo");
    assert.equal(commandName("MoveWindow 1,2,3,4"), "MoveWindow");
    assert.equal(commandName("maxsizeWindow"), "maxsizeWindow");
});
