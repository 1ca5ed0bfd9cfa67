// Game mode: the map of keys and mouse buttons that play a software macro, a
// key combination, a click, a text or a program while game mode runs. The
// template comes from "GetVirtualDevice"; the whole map is sent with
// "RefreshVirtualDrive". The status comes from "GetVirtualDeviceStatus" and
// the mode from the client's "SwitchMode" messages (F1 to F4).
import * as commands from "./lib/commands.js";
import { nameOf } from "./lib/i18n.js";
import { startPage } from "./lib/page.js";
import * as vmap from "./lib/virtualmap.js";
import { el, labelled, select } from "./tabs/ui.js";

const STORE = "tessavine.gameMap";
const MODE_STORE = "tessavine.gameMode";
const { bridge, messages, undo, t } = startPage({ section: "gamemode" });

let rows = [];
let assignments = new Map(readStore());
let current = null;
const list = document.getElementById("game-inputs");
const filter = document.getElementById("game-filter");
const editor = document.getElementById("game-editor");
const status = document.getElementById("game-status");
const modeBadge = document.getElementById("game-mode");

function readStore() {
    try {
        const stored = JSON.parse(localStorage.getItem(STORE) || "[]");
        return Array.isArray(stored) ? stored.filter((e) => Array.isArray(e) && e.length === 2) : [];
    } catch (e) {
        return [];
    }
}

function setAssignments(next) {
    assignments = new Map(next);
    localStorage.setItem(STORE, JSON.stringify([...assignments]));
    renderList();
    renderEditor();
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
        undo.push({ label: t("game.set"), apply: () => setAssignments(after), revert: () => setAssignments(before) });
    } });
    const remove = el("button", { type: "button", id: "game-remove", text: t("game.remove"), onclick: () => {
        const before = [...assignments];
        const after = new Map(assignments);
        after.delete(key);
        undo.push({ label: t("game.remove"), apply: () => setAssignments(after), revert: () => setAssignments(before) });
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

function showMode(mode) {
    modeBadge.textContent = mode === null ? t("game.mode.unknown") : mode < 0 ? t("game.mode.default")
        : t("game.mode.game", { n: mode + 1 });
    modeBadge.dataset.mode = mode === null ? "" : String(mode);
}

async function checkStatus() {
    status.textContent = t("game.checking");
    try {
        const answer = await bridge.request(commands.getVirtualDeviceStatus());
        status.textContent = answer === "success" ? t("game.ready") : t("game.unavailable");
        status.dataset.state = answer === "success" ? "ready" : "unavailable";
    } catch (e) {
        status.textContent = t("game.statusUnknown");
        status.dataset.state = "unknown";
    }
}

async function sendMap() {
    const text = vmap.buildMap(rows, assignments);
    window.tessavineLastMap = text;
    try {
        await bridge.request(commands.refreshVirtualDrive(text));
        messages.show(t("game.sent", { count: [...assignments.values()].filter((a) => !vmap.problem(a)).length }));
    } catch (e) {
        // The failure itself is shown by the bridge; say what it means here.
        status.textContent = t("game.sendFailed");
        status.dataset.state = "unavailable";
    }
}

const apply = el("button", { type: "button", id: "game-apply", class: "primary", text: t("game.apply"), onclick: sendMap });
const clearAll = el("button", { type: "button", id: "game-clear", text: t("game.clear"), onclick: () => {
    const before = [...assignments];
    undo.push({ label: t("game.clear"), apply: () => setAssignments([]), revert: () => setAssignments(before) });
} });
document.querySelector(".list-and-editor > .panel").append(el("div", { class: "row" }, apply, clearAll));
document.getElementById("game-check").addEventListener("click", checkStatus);
filter.addEventListener("input", renderList);

bridge.on("OnBrowserMsg", (args) => {
    const mode = vmap.switchedMode(args[0]);
    if (mode === null)
        return;
    sessionStorage.setItem(MODE_STORE, String(mode));
    showMode(mode);
    messages.show(mode < 0 ? t("game.mode.default") : t("game.mode.game", { n: mode + 1 }));
});

async function start() {
    const stored = sessionStorage.getItem(MODE_STORE);
    showMode(stored === null ? null : Number(stored));
    const [template] = await Promise.all([
        bridge.request(commands.getVirtualDevice()).catch(() => ""),
        checkStatus(),
    ]);
    rows = vmap.parseTemplate(template);
    renderList();
    renderEditor();
    document.body.dataset.readyAt = String(Math.round(performance.now()));
    document.body.dataset.ready = "true";
}

start();
