// Buttons: pick a button on the drawing, then any function of the command
// packet, a key combination, a macro or "disabled" → "CustomButton".
import * as commands from "../lib/commands.js";
import { DEFAULT_FUNCTIONS } from "../lib/conf.js";
import { svgElement } from "../lib/drawings.js";
import { pickerGroups } from "../lib/functions.js";
import { matrixName } from "../lib/keyboard.js";
import { confirmInPage } from "../lib/page.js";
import { successSentence } from "../lib/replies.js";
import { keyboardDrawing } from "./keyboard-drawing.js";
import { el, labelled } from "./ui.js";
import { savedMacros } from "./macros.js";

// Where each mouse button sits on the drawing (viewBox 0 0 220 300).
const MOUSE_PARTS = {
    左键: "M110 20 C70 20 50 50 48 110 L108 110 L108 20 Z",
    右键: "M112 20 C150 20 170 50 172 110 L112 110 L112 20 Z",
    中键: "M102 50 h16 v40 h-16 Z",
    DPI循环: "M102 120 h16 v22 h-16 Z",
    前进: "M40 130 h10 v34 h-10 Z",
    后退: "M40 172 h10 v34 h-10 Z",
    精准定位: "M40 214 h10 v24 h-10 Z",
};

function mouseDrawing(buttons, choose) {
    const svg = svgElement("svg", { viewBox: "0 0 220 300", class: "mouse-drawing", role: "group" });
    svg.appendChild(svgElement("path", { d: "M110 16 C168 16 182 70 182 150 C182 240 150 290 110 290 C70 290 38 240 38 150 C38 70 52 16 110 16 Z", class: "body" }));
    const parts = new Map();
    for (const button of buttons) {
        const d = MOUSE_PARTS[button.name];
        if (!d)
            continue;
        const part = svgElement("path", { d, class: "part", tabindex: 0, role: "button", "aria-label": button.label,
            "data-index": button.index });
        const title = svgElement("title");
        title.textContent = button.label;
        part.appendChild(title);
        part.addEventListener("click", () => choose(button));
        part.addEventListener("keydown", (event) => {
            if (event.key === "Enter" || event.key === " ") {
                event.preventDefault();
                choose(button);
            }
        });
        svg.appendChild(part);
        parts.set(button.index, part);
    }
    return { node: svg, parts };
}

export function mountButtons(panel, ctx) {
    const { bridge, messages, undo, t, version, conf, packet, deviceModel, reload } = ctx;
    let current = null;

    const hint = el("p", { class: "summary", text: t(conf.keyboard ? "buttons.pickKey" : "buttons.pick") });
    const chosen = el("h2", { id: "button-chosen", text: "—" });
    const picker = el("select", { id: "function-picker" });
    // Until a function is chosen the picker shows the button's own one, or asks for one.
    const none = el("option", { value: "", text: t("buttons.choose") });
    picker.appendChild(none);
    const groups = pickerGroups(packet);
    groups.push({ group: t("buttons.macro"), items: savedMacros(version).map((m) => ({ label: m.name, command: m.text, type: "MACRO" })) });
    for (const group of groups) {
        const optgroup = el("optgroup", { label: group.group });
        group.items.forEach((item) => optgroup.appendChild(el("option", { value: JSON.stringify({ command: item.command, type: item.type }),
            text: item.label })));
        picker.appendChild(optgroup);
    }
    picker.appendChild(el("option", { value: JSON.stringify({ command: "", type: "DISABLED" }), text: t("buttons.disabled") }));
    const combo = el("input", { type: "text", id: "key-combo", placeholder: t("buttons.keyHint") });

    const drawing = conf.keyboard ? null : mouseDrawing(conf.buttons, (b) => choose(b));
    // A keyboard's keys are picked on its drawing; keys it does not draw, and a mouse's buttons off its
    // drawing, are listed beside it.
    const keyboard = conf.keyboard ? keyboardDrawing(t("buttons.button")) : null;
    const keyGrid = el("div", { class: "key-grid", role: "group", "aria-label": t("buttons.button") });
    const keyButtons = new Map();
    const onDrawing = (b) => (keyboard ? !!matrixName(b.key) : drawing.parts.has(b.index));
    if (keyboard) {
        const drawn = new Set();
        for (const b of conf.buttons.filter(onDrawing)) {
            const node = keyboard.nodes.get(matrixName(b.key));
            node.dataset.index = String(b.index);
            node.addEventListener("click", () => choose(b));
            keyButtons.set(b.index, node);
            drawn.add(node);
        }
        // Places of the drawing no key of this model sits on.
        for (const node of keyboard.nodes.values())
            if (!drawn.has(node))
                node.disabled = true;
    }
    const listed = conf.buttons.filter((b) => !onDrawing(b));
    for (const b of listed) {
        const node = el("button", { type: "button", class: "key", "data-index": b.index, text: b.label, onclick: () => choose(b) });
        keyButtons.set(b.index, node);
        keyGrid.appendChild(node);
    }

    // The picker's entry of an assignment: the same command and type, a mouse function also under its
    // factory command ("左键" is the left click "单击左键()").
    function optionOf(task, type) {
        const wanted = [JSON.stringify({ command: task, type })];
        if (type === "MOUSE" && DEFAULT_FUNCTIONS[task])
            wanted.push(JSON.stringify({ command: DEFAULT_FUNCTIONS[task], type }));
        return Array.from(picker.options).find((o) => wanted.includes(o.value)) || null;
    }
    // What the button does now, as the device holds it (its factory function when the device said nothing).
    function held(button) {
        const entry = deviceModel.button(button.index, 1) || { ...defaultOf(button), raw: null };
        if (entry.raw !== null)
            return { task: "", type: "", raw: true, label: t("buttons.heldOther") };
        const option = optionOf(entry.task, entry.type);
        const label = option ? option.textContent
            : entry.type === "DISABLED" ? t("buttons.disabled")
                : entry.type === "MACRO" ? t("buttons.heldMacro")
                    : entry.type === "HOTKEY" && entry.task ? entry.task : t("buttons.heldOther");
        return { task: entry.task, type: entry.type, label };
    }
    // Every button's label carries its present function.
    const legend = el("ul", { class: "button-functions", id: "button-functions" });
    function labelAll() {
        legend.textContent = "";
        for (const button of conf.buttons) {
            const what = held(button).label;
            const named = t("buttons.holds", { button: button.label, function: what });
            const node = keyButtons.get(button.index) || (drawing && drawing.parts.get(button.index));
            if (node) {
                node.setAttribute("aria-label", named);
                node.setAttribute("title", named);
                const title = node.querySelector && node.querySelector("title");
                if (title)
                    title.textContent = named;
                node.dataset.function = what;
            }
            if (!conf.keyboard)
                legend.appendChild(el("li", { "data-index": button.index }, el("span", { class: "name", text: button.label }),
                    el("span", { class: "function", text: what })));
        }
    }

    function choose(button) {
        current = button;
        // A combination typed for one button is not the next button's.
        combo.value = "";
        const known = held(button);
        const option = known.raw ? null : optionOf(known.task, known.type);
        none.textContent = option ? t("buttons.choose") : known.label;
        (option || none).selected = true;
        chosen.textContent = t(conf.keyboard ? "buttons.chosenKey" : "buttons.chosen", { button: button.label });
        for (const [index, node] of keyButtons)
            node.setAttribute("aria-pressed", String(index === button.index));
        if (drawing)
            for (const [index, node] of drawing.parts)
                node.classList.toggle("selected", index === button.index);
    }

    function defaultOf(button) {
        if (conf.keyboard)
            return { task: button.key, type: "HOTKEY", label: button.label };
        return { task: DEFAULT_FUNCTIONS[button.name] || "", type: "MOUSE", label: button.label };
    }

    // One assignment is one undo step of the device: undoing it writes back what the button held.
    function assign(assignment) {
        if (!current)
            return;
        const button = current;
        const step = deviceModel.step(button.label, [{ kind: "button", mode: "1", index: String(button.index), task: assignment.task,
            type: assignment.type, pointTo: button.name }]);
        if (!step) {
            messages.show(t("buttons.written", { button: button.label, function: assignment.label }));
            return;
        }
        undo.push(step).then(() => messages.show(t("buttons.written", { button: button.label, function: assignment.label })), () => {});
    }
    // A load or a write anywhere (an undo, another tab, the client): the labels and the picker follow.
    deviceModel.onChange(() => {
        labelAll();
        if (current)
            choose(current);
    });

    const assignButton = el("button", { type: "button", id: "assign", class: "primary", text: t("buttons.assign"), onclick: () => {
        const combination = combo.value.trim();
        if (combination) {
            assign({ task: combination, type: "HOTKEY", label: combination });
            return;
        }
        const item = JSON.parse(picker.value || "null");
        if (item)
            assign({ task: item.command, type: item.type, label: picker.selectedOptions[0].textContent });
        else
            messages.show(t("buttons.chooseFirst"));
    } });
    const restoreButton = el("button", { type: "button", id: "restore-button", text: t("buttons.restoreButton"),
        onclick: () => current && assign(defaultOf(current)) });
    const restoreButtons = el("button", { type: "button", id: "restore-buttons", text: t("buttons.confirmButtons").replace(/\?|？$/, ""),
        onclick: async () => {
            if (await confirmInPage(t("buttons.confirmButtons")))
                bridge.request(commands.restButtonData(version))
                    .then(() => messages.show(successSentence("RestButtonData", { Version: version })))
                    .then(reload).catch(() => {});
        } });
    const restoreDevice = el("button", { type: "button", id: "restore-device", class: "danger", text: t("buttons.restoreDevice"),
        onclick: async () => {
            if (await confirmInPage(t("buttons.confirmDevice")))
                bridge.request(commands.restDevice(version))
                    .then(() => messages.show(successSentence("RestDevice", { Version: version })))
                    .then(reload).catch(() => {});
        } });

    panel.append(el("div", { class: conf.keyboard ? "columns keyboard-buttons" : "columns" },
        el("div", { class: "panel" }, hint, drawing ? drawing.node : "", keyboard ? keyboard.node : "", conf.keyboard ? "" : legend,
            listed.length ? keyGrid : ""),
        el("div", { class: "panel" }, chosen, labelled(t("buttons.function"), picker), labelled(t("buttons.key"), combo),
            el("div", { class: "row" }, assignButton, restoreButton),
            el("div", { class: "row" }, restoreButtons, restoreDevice))));
    labelAll();
    if (conf.buttons.length)
        choose(conf.buttons[0]);
}
