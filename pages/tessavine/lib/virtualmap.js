// The game-mode map: the client's template ("GetVirtualDevice": one <key> row
// per remappable key or mouse button, no assignments) and the map text sent
// with "RefreshVirtualDrive", where an assigned row carries its assignment as
// the value of a child element. Plain text in and out, so it runs in node too.

// Assignment kinds the client plays, with the row's "type" text.
export const TYPES = ["macro", "Keyboard", "Mouse", "Text", "Shortcut"];

// Mouse clicks an assignment of type "Mouse" can give.
export const CLICKS = ["单击左键()", "单击右键()", "单击中键()", "单击前进键()", "单击后退键()"];

// Programs the client knows by name for "Shortcut"; anything else is a program path or address.
export const PROGRAMS = ["calculatrice", "notepad", "stikynot", "mail"];

// Play types: 1 while held, 2 after release (count times), 3 repeat while held, 4 toggle a loop.
export const PLAY_TYPES = [1, 2, 3, 4];

// The longest count and pause the editor offers; the client reads both as 32-bit numbers.
export const MAX_COUNT = 9999;
export const MAX_DELAY_MS = 60000;

const ENTITIES = { "&amp;": "&", "&lt;": "<", "&gt;": ">", "&quot;": '"', "&apos;": "'" };

function unescapeXml(text) {
    return text.replace(/&(amp|lt|gt|quot|apos|#\d+|#x[0-9a-fA-F]+);/g, (whole) => {
        if (whole in ENTITIES)
            return ENTITIES[whole];
        const code = whole[2] === "x" ? parseInt(whole.slice(3, -1), 16) : parseInt(whole.slice(2, -1), 10);
        return Number.isFinite(code) ? String.fromCodePoint(code) : whole;
    });
}

export function escapeXml(text) {
    return String(text).replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&apos;" }[c]));
}

function attributes(text) {
    const out = {};
    for (const match of text.matchAll(/([\w:-]+)\s*=\s*"([^"]*)"/g))
        out[match[1]] = unescapeXml(match[2]);
    return out;
}

// The template's rows: [{ name, scancode, flag, mouse, attributes }] in their order.
export function parseTemplate(text) {
    const rows = [];
    for (const match of String(text || "").matchAll(/<key\b([^>]*?)\/?>/g)) {
        const attrs = attributes(match[1]);
        if (!attrs.name || attrs.scancode === undefined)
            continue;
        rows.push({ name: attrs.name, scancode: attrs.scancode, flag: attrs.flag || "0", mouse: attrs.flag === "10",
            attributes: attrs });
    }
    return rows;
}

const clamp = (value, low, high, fallback) => {
    const n = Math.round(Number(value));
    return Number.isFinite(n) ? Math.max(low, Math.min(high, n)) : fallback;
};

// An assignment as the editor keeps it, with numbers in range and a known type.
export function normalise(assignment) {
    const type = TYPES.includes(assignment.type) ? assignment.type : "macro";
    return {
        type,
        value: String(assignment.value || ""),
        playType: clamp(assignment.playType, 1, 4, 1),
        count: clamp(assignment.count, 1, MAX_COUNT, 1),
        delay: clamp(assignment.delay, 0, MAX_DELAY_MS, 0),
    };
}

// Why an assignment cannot be sent, as a text key of the page (or "" when it can).
export function problem(assignment) {
    const a = normalise(assignment);
    if (!a.value.trim())
        return "game.problem.empty";
    if (a.type === "Mouse" && !CLICKS.includes(a.value))
        return "game.problem.click";
    return "";
}

const rowKey = (row) => row.scancode + ":" + row.flag;
export { rowKey };

// The map text: every template row, in order, with its template attributes; assigned rows get
// type, play type, count and delay, and their value in a child element.
export function buildMap(rows, assignments) {
    const lines = ['<?xml version="1.0" encoding="utf-8"?>', "<map>"];
    for (const row of rows) {
        const assigned = assignments.get(rowKey(row));
        const attrs = { ...row.attributes };
        let child = "";
        if (assigned && !problem(assigned)) {
            const a = normalise(assigned);
            Object.assign(attrs, { type: a.type, playtype: String(a.playType), playcount: String(a.count),
                playdelay: String(a.delay) });
            child = '<value value="' + escapeXml(a.value) + '"/>';
        }
        const text = Object.entries(attrs).map(([k, v]) => k + '="' + escapeXml(v) + '"').join(" ");
        lines.push(child ? "  <key " + text + ">" + child + "</key>" : "  <key " + text + "/>");
    }
    lines.push("</map>");
    return lines.join("\n") + "\n";
}

// Where the page keeps the map of a mode: the default mode's where the single map always was, each game mode's
// beside it.
export function mapStoreKey(mode) {
    return mode === -1 ? "tessavine.gameMap" : "tessavine.gameMap.mode" + mode;
}

// Game mode's state from the text of "GetGameMode" or "GameModeChanged": { on, mode, devices }, or null.
export function gameModeState(textOrObject) {
    let state = textOrObject;
    try {
        if (typeof state === "string")
            state = JSON.parse(state);
    } catch (e) {
        return null;
    }
    if (!state || typeof state.On !== "boolean" || !Number.isInteger(state.Mode) || state.Mode < -1 || state.Mode > 2)
        return null;
    const devices = Array.isArray(state.Devices) ? state.Devices.map(String) : [];
    return { on: state.On, mode: state.Mode, devices };
}

// The mode of a "SwitchMode(\"n\")" message: -1 (default) to 2 (game mode 3), or null for other messages.
export function switchedMode(message) {
    const match = /^SwitchMode\("(-?\d+)"\)$/.exec(String(message || "").trim());
    if (!match)
        return null;
    const mode = parseInt(match[1], 10);
    return mode >= -1 && mode <= 2 ? mode : null;
}
