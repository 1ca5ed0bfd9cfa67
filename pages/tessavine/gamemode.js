// Game mode: the switch that turns it on and off, its four modes, the devices
// it holds, and the map of keys and mouse buttons that play a software macro,
// a key combination, a click, a text or a program while it runs. The template
// comes from "GetVirtualDevice"; the whole map is sent with
// "RefreshVirtualDrive". The state comes from "GetGameMode" and every change of
// it from the "GameModeChanged" event (F1 to F4, the tray, the panic chord);
// "SetGameMode" turns it on or off and chooses the mode.
import * as commands from "./lib/commands.js";
import { nameOf } from "./lib/i18n.js";
import { startPage } from "./lib/page.js";
import * as vmap from "./lib/virtualmap.js";
import { el, labelled, select } from "./tabs/ui.js";

const MODE_STORE = "tessavine.gameMode";
const { bridge, messages, undo, t } = startPage({ section: "gamemode" });

let rows = [];
let shownMode = -1; // the mode whose map the page shows: the client's mode
let assignments = new Map(readStore(shownMode));
let current = null;
const list = document.getElementById("game-inputs");
const filter = document.getElementById("game-filter");
const editor = document.getElementById("game-editor");
const status = document.getElementById("game-status");
const modeBadge = document.getElementById("game-mode");
const onSwitch = document.getElementById("game-on");
const onState = document.getElementById("game-on-state");
const devicesLine = document.getElementById("game-devices");
const modeButtons = [...document.querySelectorAll("#game-modes button")];
const mapTitle = document.getElementById("game-map-title");
let gameState = null; // { on, mode, devices } as the client last said
let available = false;
let started = false; // the template is in: a mode switch sends the new mode's map

function readStore(mode) {
    try {
        const stored = JSON.parse(localStorage.getItem(vmap.mapStoreKey(mode)) || "[]");
        return Array.isArray(stored) ? stored.filter((e) => Array.isArray(e) && e.length === 2) : [];
    } catch (e) {
        return [];
    }
}

// A change to the map of mode (the one shown unless an undo reaches back to another mode's change).
function setAssignments(next, mode = shownMode) {
    localStorage.setItem(vmap.mapStoreKey(mode), JSON.stringify([...next]));
    if (mode !== shownMode)
        return;
    assignments = new Map(next);
    renderList();
    renderEditor();
}

// Each mode has its own map. The one shown follows the client's mode; a mode chosen while the page is open (F1-F4,
// the buttons, the tray) gets its map sent, so the keys do what that mode's map says.
function showModeMap(mode) {
    mapTitle.textContent = t("game.mapOf", { mode: modeName(mode) });
    if (mode === shownMode)
        return;
    shownMode = mode;
    assignments = new Map(readStore(mode));
    renderList();
    renderEditor();
    if (started)
        bridge.request(commands.refreshVirtualDrive(vmap.buildMap(rows, assignments))).catch(() => {});
}

// What an assignment does, in a few words for the list.
function summary(a) {
    if (!a)
        return "";
    const value = a.type === "Mouse" ? nameOf("fn.", a.value) : a.value;
    return t("game.type." + a.type) + ": " + value;
}

const rowLabel = (row) => (row.mouse ? nameOf("button.", row.name) : row.name);

function renderList() {
    const wanted = filter.value.trim().toLowerCase();
    list.textContent = "";
    for (const row of rows) {
        const key = vmap.rowKey(row);
        const a = assignments.get(key);
        const label = rowLabel(row);
        if (wanted && !(label.toLowerCase().includes(wanted) || summary(a).toLowerCase().includes(wanted)))
            continue;
        const button = el("button", { type: "button", "data-key": key, "aria-pressed": String(current === row),
            onclick: () => { current = row; renderList(); renderEditor(); } },
        el("span", { text: label }), el("span", { class: "assigned", text: summary(a) }));
        list.appendChild(el("li", {}, button));
    }
}

function renderEditor() {
    editor.textContent = "";
    if (!current) {
        editor.appendChild(el("p", { class: "empty-hint", text: rows.length ? t("game.pick") : t("game.noTemplate") }));
        return;
    }
    const key = vmap.rowKey(current);
    const a = vmap.normalise(assignments.get(key) || { type: "macro", value: "" });
    const type = select("game-type", vmap.TYPES.map((v) => [v, t("game.type." + v)]), a.type);
    const value = el("input", { type: "text", id: "game-value", value: a.type === "Mouse" ? "" : a.value, list: "game-programs" });
    const click = select("game-click", vmap.CLICKS.map((c) => [c, nameOf("fn.", c)]), vmap.CLICKS.includes(a.value) ? a.value : vmap.CLICKS[0]);
    const saved = savedMacros();
    const macroPick = select("game-saved-macro", [["", t("game.savedMacro.none")], ...saved.map((m, i) => [String(i), m.name])], "");
    macroPick.addEventListener("change", () => { if (macroPick.value !== "") value.value = saved[Number(macroPick.value)].text; });
    const browse = el("button", { type: "button", id: "game-browse", text: t("file.choose"), onclick: () =>
        bridge.request(commands.openFileDialog(), { timeoutMs: 600000 }).then((p) => { value.value = p; }).catch(() => {}) });
    const programs = el("datalist", { id: "game-programs" });
    vmap.PROGRAMS.forEach((p) => programs.appendChild(el("option", { value: p, text: t("game.program." + p) })));
    const playType = select("game-playtype", vmap.PLAY_TYPES.map((n) => [n, t("game.play." + n)]), a.playType);
    const count = el("input", { type: "number", id: "game-count", min: 1, max: vmap.MAX_COUNT, value: a.count });
    const delay = el("input", { type: "number", id: "game-delay", min: 0, max: vmap.MAX_DELAY_MS, value: a.delay });
    const hint = el("p", { class: "summary", id: "game-value-hint" });
    const problem = el("p", { class: "problem", id: "game-problem", role: "alert" });
    const valueField = labelled(t("game.value"), value);
    valueField.classList.add("wide");
    const clickField = labelled(t("game.click"), click);
    const macroField = labelled(t("game.savedMacro"), macroPick);
    function shape() {
        const kind = type.value;
        clickField.hidden = kind !== "Mouse";
        valueField.hidden = kind === "Mouse";
        macroField.hidden = kind !== "macro" || !saved.length;
        browse.hidden = kind !== "Shortcut";
        hint.textContent = t("game.hint." + kind);
    }
    type.addEventListener("change", shape);
    shape();

    const set = el("button", { type: "button", id: "game-set", class: "primary", text: t("game.set"), onclick: () => {
        const next = vmap.normalise({ type: type.value, value: type.value === "Mouse" ? click.value : value.value,
            playType: playType.value, count: count.value, delay: delay.value });
        const why = vmap.problem(next);
        problem.textContent = why ? t(why) : "";
        if (why)
            return;
        const before = [...assignments];
        const after = new Map(assignments).set(key, next);
        const mode = shownMode;
        undo.push({ label: t("game.set"), apply: () => setAssignments(after, mode), revert: () => setAssignments(before, mode) });
    } });
    const remove = el("button", { type: "button", id: "game-remove", text: t("game.remove"), onclick: () => {
        const before = [...assignments];
        const after = new Map(assignments);
        after.delete(key);
        const mode = shownMode;
        undo.push({ label: t("game.remove"), apply: () => setAssignments(after, mode), revert: () => setAssignments(before, mode) });
    } });
    editor.append(el("h2", { id: "game-input", text: t("game.input", { name: rowLabel(current) }) }),
        labelled(t("game.typeLabel"), type), macroField, el("div", { class: "row bottom" }, valueField, browse), programs,
        clickField, hint,
        el("div", { class: "row bottom" }, labelled(t("game.playType"), playType), labelled(t("game.count"), count),
            labelled(t("game.delay"), delay)),
        problem, el("div", { class: "row" }, set, remove));
}

function savedMacros() {
    const out = [];
    for (let i = 0; i < localStorage.length; ++i) {
        const name = localStorage.key(i);
        if (!name.startsWith("tessavine.macros."))
            continue;
        try {
            JSON.parse(localStorage.getItem(name)).forEach((m) => { if (m && m.text) out.push(m); });
        } catch (e) {
            // a damaged list offers nothing
        }
    }
    return out;
}

const modeName = (mode) => (mode < 0 ? t("game.mode.default") : t("game.mode.game", { n: mode + 1 }));

function showMode(mode) {
    modeBadge.textContent = mode === null ? t("game.mode.unknown") : modeName(mode);
    modeBadge.dataset.mode = mode === null ? "" : String(mode);
    for (const button of modeButtons)
        button.setAttribute("aria-pressed", String(mode !== null && Number(button.dataset.mode) === mode));
}

// The switch, the mode buttons and the devices as the client says they are.
function showState(state) {
    gameState = state;
    onSwitch.checked = Boolean(state && state.on);
    onSwitch.disabled = !available && !(state && state.on);
    onState.textContent = !state ? "" : state.on ? t("game.state.on")
        : available ? t("game.state.off") : t("game.state.unavailable");
    onState.dataset.state = !state ? "" : state.on ? "on" : "off";
    devicesLine.textContent = state && state.devices.length ? t("game.devices", { names: state.devices.join(", ") })
        : t("game.devices.none");
    if (state) {
        sessionStorage.setItem(MODE_STORE, String(state.mode));
        showMode(state.mode);
        showModeMap(state.mode);
    }
}

async function readState() {
    try {
        showState(vmap.gameModeState(await bridge.request(commands.getGameMode())));
    } catch (e) {
        showState(null);
    }
}

async function changeState(change) {
    try {
        const state = vmap.gameModeState(await bridge.request(commands.setGameMode(change)));
        if (state)
            showState(state);
    } catch (e) {
        // The bridge says why in words; the switch goes back to what the client holds.
        showState(gameState);
    }
}

async function checkStatus() {
    status.textContent = t("game.checking");
    try {
        const answer = await bridge.request(commands.getVirtualDeviceStatus());
        available = answer === "success";
        status.textContent = available ? t("game.ready") : t("game.unavailable");
        status.dataset.state = available ? "ready" : "unavailable";
    } catch (e) {
        status.textContent = t("game.statusUnknown");
        status.dataset.state = "unknown";
    }
    await readState();
}

async function sendMap() {
    const text = vmap.buildMap(rows, assignments);
    window.tessavineLastMap = text;
    try {
        await bridge.request(commands.refreshVirtualDrive(text));
        messages.show(t("game.sent", { count: [...assignments.values()].filter((a) => !vmap.problem(a)).length,
            effect: gameState && gameState.on ? t("game.sent.on") : t("game.sent.off") }));
    } catch (e) {
        // The failure itself is shown by the bridge; say what it means here.
        status.textContent = t("game.sendFailed");
        status.dataset.state = "unavailable";
    }
}

const apply = el("button", { type: "button", id: "game-apply", class: "primary", text: t("game.apply"), onclick: sendMap });
const clearAll = el("button", { type: "button", id: "game-clear", text: t("game.clear"), onclick: () => {
    const before = [...assignments];
    const mode = shownMode;
    undo.push({ label: t("game.clear"), apply: () => setAssignments([], mode), revert: () => setAssignments(before, mode) });
} });
document.querySelector(".list-and-editor > .panel").append(el("div", { class: "row" }, apply, clearAll));
document.getElementById("game-check").addEventListener("click", checkStatus);
onSwitch.addEventListener("change", () => changeState({ on: onSwitch.checked }));
for (const button of modeButtons) {
    const mode = Number(button.dataset.mode);
    button.textContent = modeName(mode);
    button.addEventListener("click", () => changeState({ mode }));
}
filter.addEventListener("input", renderList);

bridge.on("GameModeChanged", (args) => {
    const state = vmap.gameModeState(args[0]);
    if (state)
        showState(state);
});

bridge.on("OnBrowserMsg", (args) => {
    const mode = vmap.switchedMode(args[0]);
    if (mode === null)
        return;
    sessionStorage.setItem(MODE_STORE, String(mode));
    showMode(mode);
    messages.show(mode < 0 ? t("game.mode.default") : t("game.mode.game", { n: mode + 1 }));
});

async function start() {
    mapTitle.textContent = t("game.mapOf", { mode: modeName(shownMode) });
    const stored = sessionStorage.getItem(MODE_STORE);
    showMode(stored === null ? null : Number(stored));
    const [template] = await Promise.all([
        bridge.request(commands.getVirtualDevice()).catch(() => ""),
        checkStatus(),
    ]);
    rows = vmap.parseTemplate(template);
    renderList();
    renderEditor();
    started = true;
    document.body.dataset.readyAt = String(Math.round(performance.now()));
    document.body.dataset.ready = "true";
}

start();
