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
