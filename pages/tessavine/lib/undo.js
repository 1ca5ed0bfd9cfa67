// Undo and redo of a page's last edits. An edit is { label, apply(), revert() };
// doing one applies it and clears what could be redone. apply and revert may
// return promises (device writes): steps then run one after the other, and a
// step that fails stays where it was (an edit whose first apply fails is not
// recorded; an undo or redo that fails can be tried again), and the failure
// listeners hear of it. Edits that throw at once are not recorded either.

const isPromise = (value) => value && typeof value.then === "function";

export class UndoStack {
    constructor(limit = 50) {
        this.limit = limit;
        this.done = [];
        this.undone = [];
        this.listeners = [];
        this.failureListeners = [];
        this.pending = null; // the step under way, a promise
    }

    get canUndo() { return this.done.length > 0; }
    get canRedo() { return this.undone.length > 0; }
    get busy() { return this.pending !== null; }
    get undoLabel() { return this.canUndo ? this.done[this.done.length - 1].label : ""; }
    get redoLabel() { return this.canRedo ? this.undone[this.undone.length - 1].label : ""; }

    // Runs step now, or after the step under way.
    run(step) {
        if (!this.pending)
            return step();
        const next = this.pending.then(() => step(), () => step());
        return next;
    }

    // Follows a step that may be a promise: done() once it worked, failed() when it did not.
    settle(result, edit, direction, done, failed) {
        if (!isPromise(result)) {
            done();
            this.changed();
            return result;
        }
        const tracked = result.then((value) => {
            done();
            return value;
        }, (error) => {
            failed();
            this.failureListeners.forEach((listener) => listener(error, edit, direction));
            throw error;
        }).finally(() => {
            if (this.pending === settled)
                this.pending = null;
            this.changed();
        });
        const settled = tracked.catch(() => {});
        this.pending = settled;
        this.changed();
        return tracked;
    }

    // Applies edit and records it; returns what apply returned (a promise stays a promise).
    push(edit) {
        return this.run(() => {
            const result = edit.apply();
            this.done.push(edit);
            if (this.done.length > this.limit)
                this.done.shift();
            this.undone = [];
            return this.settle(result, edit, "apply", () => {}, () => {
                const at = this.done.lastIndexOf(edit);
                if (at >= 0)
                    this.done.splice(at, 1);
            });
        });
    }

    undo() {
        return this.run(() => {
            const edit = this.done.pop();
            if (!edit)
                return undefined;
            let result;
            try {
                result = edit.revert();
            } catch (e) {
                this.done.push(edit);
                throw e;
            }
            this.undone.push(edit);
            return this.settle(result, edit, "undo", () => {}, () => {
                this.undone.splice(this.undone.lastIndexOf(edit), 1);
                this.done.push(edit);
            });
        });
    }

    redo() {
        return this.run(() => {
            const edit = this.undone.pop();
            if (!edit)
                return undefined;
            let result;
            try {
                result = edit.apply();
            } catch (e) {
                this.undone.push(edit);
                throw e;
            }
            this.done.push(edit);
            return this.settle(result, edit, "redo", () => {}, () => {
                this.done.splice(this.done.lastIndexOf(edit), 1);
                this.undone.push(edit);
            });
        });
    }

    clear() {
        this.done = [];
        this.undone = [];
        this.changed();
    }

    onChange(listener) {
        this.listeners.push(listener);
    }

    // listener(error, edit, "apply" | "undo" | "redo") for every step that failed.
    onFailure(listener) {
        this.failureListeners.push(listener);
    }

    changed() {
        this.listeners.forEach((listener) => listener(this));
    }
}

// Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, except while typing in a text field.
export function bindUndoKeys(stack, target) {
    target.addEventListener("keydown", (event) => {
        if (!(event.ctrlKey || event.metaKey) || event.altKey)
            return;
        const tag = event.target && event.target.tagName;
        if (tag === "INPUT" && /^(text|number|search)$/.test(event.target.type) || tag === "TEXTAREA")
            return;
        const key = event.key.toLowerCase();
        if (key === "z" && !event.shiftKey) {
            event.preventDefault();
            stack.undo();
        } else if ((key === "z" && event.shiftKey) || key === "y") {
            event.preventDefault();
            stack.redo();
        }
    });
}
