// The keyboard as a drawing of its keys in their places (the lighting matrix: 21 columns, 6 rows), one
// button per key. The Buttons tab picks keys on it, the Lighting tab paints them.
import { keyLabel, keys } from "../lib/keyboard.js";
import { el } from "./ui.js";

export function keyboardDrawing(label) {
    const node = el("div", { class: "lighting-grid", role: "group", "aria-label": label });
    const nodes = new Map();
    for (const key of keys()) {
        const button = el("button", { type: "button", class: "lk", "data-key": key.name, text: keyLabel(key.name),
            "aria-label": key.name });
        button.style.gridColumn = String(key.column + 1);
        button.style.gridRow = String(key.row + 1);
        nodes.set(key.name, button);
        node.appendChild(button);
    }
    return { node, nodes };
}
