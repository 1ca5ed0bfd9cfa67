// Undo and redo of a page's last edits. An edit is { label, apply(), revert() };
// doing one applies it and clears what could be redone. Edits that fail to
// apply (throw) are not recorded.

export class UndoStack {
    constructor(limit = 50) {
        this.limit = limit;
        this.done = [];
        this.undone = [];
        this.listeners = [];
    }

    get canUndo() { return this.done.length > 0; }
    get canRedo() { return this.undone.length > 0; }
    get undoLabel() { return this.canUndo ? this.done[this.done.length - 1].label : ""; }
    get redoLabel() { return this.canRedo ? this.undone[this.undone.length - 1].label : ""; }

    // Applies edit and records it; returns what apply returned (a promise stays a promise).
    push(edit) {
        const result = edit.apply();
        this.done.push(edit);
        if (this.done.length > this.limit)
            this.done.shift();
        this.undone = [];
        this.changed();
        return result;
    }

    undo() {
        const edit = this.done.pop();
        if (!edit)
            return undefined;
        this.undone.push(edit);
        this.changed();
        return edit.revert();
    }

    redo() {
        const edit = this.undone.pop();
        if (!edit)
            return undefined;
        this.done.push(edit);
        this.changed();
        return edit.apply();
    }

    clear() {
        this.done = [];
        this.undone = [];
        this.changed();
    }

    onChange(listener) {
        this.listeners.push(listener);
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
