import assert from "node:assert/strict";
import { test } from "node:test";

import { UndoStack } from "../../pages/tessavine/lib/undo.js";

function counter() {
    const state = { value: 0 };
    const add = (n) => ({ label: "add " + n, apply: () => { state.value += n; }, revert: () => { state.value -= n; } });
    return { state, add };
}

test("undo and redo walk the edits back and forth", () => {
    const { state, add } = counter();
    const stack = new UndoStack();
    stack.push(add(1));
    stack.push(add(10));
    assert.equal(state.value, 11);
    stack.undo();
    assert.equal(state.value, 1);
    assert.equal(stack.redoLabel, "add 10");
    stack.redo();
    assert.equal(state.value, 11);
    stack.undo();
    stack.undo();
    assert.equal(state.value, 0);
    assert.equal(stack.canUndo, false);
    assert.equal(stack.undo(), undefined);
});

test("a new edit drops what could be redone", () => {
    const { state, add } = counter();
    const stack = new UndoStack();
    stack.push(add(1));
    stack.undo();
    stack.push(add(5));
    assert.equal(stack.canRedo, false);
    assert.equal(state.value, 5);
});

test("an edit that throws is not recorded", () => {
    const stack = new UndoStack();
    assert.throws(() => stack.push({ label: "bad", apply: () => { throw new Error("no"); }, revert: () => {} }));
    assert.equal(stack.canUndo, false);
});

test("the oldest edits fall off past the limit", () => {
    const { state, add } = counter();
    const stack = new UndoStack(2);
    [1, 2, 3].forEach((n) => stack.push(add(n)));
    stack.undo();
    stack.undo();
    assert.equal(stack.canUndo, false);
    assert.equal(state.value, 1);
});

test("listeners hear every change", () => {
    const { add } = counter();
    const stack = new UndoStack();
    let calls = 0;
    stack.onChange(() => ++calls);
    stack.push(add(1));
    stack.undo();
    stack.redo();
    assert.equal(calls, 3);
});

// A device that holds one number and answers each write when told: writes can fail.
function device() {
    const held = { value: 0, failNext: false };
    const write = (n) => new Promise((resolve, reject) => setImmediate(() => {
        if (held.failNext) {
            held.failNext = false;
            reject(new Error("unplugged"));
        } else {
            held.value = n;
            resolve();
        }
    }));
    const set = (from, to) => ({ label: "set " + to, apply: () => write(to), revert: () => write(from) });
    return { held, set };
}

test("steps written to a device run one after the other, in the order asked", async () => {
    const { held, set } = device();
    const stack = new UndoStack();
    stack.push(set(0, 1));
    stack.push(set(1, 2));
    const last = stack.push(set(2, 3));
    assert.equal(stack.busy, true);
    await last;
    assert.equal(held.value, 3);
    stack.undo();
    stack.undo();
    await stack.redo();
    assert.equal(held.value, 2);
    assert.equal(stack.undoLabel, "set 2");
    assert.equal(stack.redoLabel, "set 3");
    assert.equal(stack.busy, false);
});

test("a step whose write fails is said and stays where it was", async () => {
    const { held, set } = device();
    const stack = new UndoStack();
    const heard = [];
    stack.onFailure((error, edit, direction) => heard.push([error.message, edit.label, direction]));
    await stack.push(set(0, 5));
    held.failNext = true;
    await assert.rejects(stack.undo());
    assert.equal(held.value, 5);
    assert.equal(stack.undoLabel, "set 5", "the failed undo can be tried again");
    assert.equal(stack.canRedo, false);
    await stack.undo();
    assert.equal(held.value, 0);
    held.failNext = true;
    await assert.rejects(stack.redo());
    assert.equal(stack.redoLabel, "set 5");
    assert.equal(stack.canUndo, false);
    // A first write that fails is not recorded at all.
    held.failNext = true;
    await assert.rejects(stack.push(set(0, 7)));
    assert.equal(stack.redoLabel, "", "a new edit still drops what could be redone");
    assert.equal(stack.canUndo, false);
    assert.deepEqual(heard, [["unplugged", "set 5", "undo"], ["unplugged", "set 5", "redo"], ["unplugged", "set 7", "apply"]]);
});
