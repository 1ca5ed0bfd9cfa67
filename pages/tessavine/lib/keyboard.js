// The keyboard's lighting matrix: 126 positions, 21 columns by 6 rows, each
// with its key name as the client's lighting frame knows it ("" = no key).
export const COLUMNS = 21;
export const ROWS = 6;

const MATRIX = [
    ["ESC", "", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "PRINTSCREEN", "SCROLLLOCK", "PAUSE", "", "", "", ""],
    ["TILDE", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "MINUS", "EQUAL", "BACKSPACE", "INSERT", "HOME", "PAGEUP", "NUMLOCK", "NUMSLASH", "NUMSTAR", "NUMMINUS"],
    ["TAB", "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "LBRACKET", "RBRACKET", "BACKSLASH", "DELETE", "END", "PAGEDOWN", "NUM7", "NUM8", "NUM9", "NUMPLUS"],
    ["CAPSLOCK", "A", "S", "D", "F", "G", "H", "J", "K", "L", "SEMICOLON", "QUOTE", "ENTER", "", "", "", "", "NUM4", "NUM5", "NUM6", ""],
    ["LSHIFT", "Z", "X", "C", "V", "B", "N", "M", "COMMA", "PERIOD", "SLASH", "", "RSHIFT", "", "", "UP", "", "NUM1", "NUM2", "NUM3", "NUMENTER"],
    ["LCTRL", "LWIN", "LALT", "", "", "SPACEBAR", "", "", "", "RALT", "FN", "APPKEY", "", "RCTRL", "LEFT", "DOWN", "RIGHT", "NUM0", "", "NUMPERIOD", ""],
];

// Short labels printed on the drawn keys.
const LABELS = {
    TILDE: "`", MINUS: "-", EQUAL: "=", BACKSPACE: "⌫", LBRACKET: "[", RBRACKET: "]", BACKSLASH: "\\",
    SEMICOLON: ";", QUOTE: "'", COMMA: ",", PERIOD: ".", SLASH: "/", PRINTSCREEN: "PrtSc", SCROLLLOCK: "ScrLk",
    PAUSE: "Pause", INSERT: "Ins", HOME: "Home", PAGEUP: "PgUp", PAGEDOWN: "PgDn", DELETE: "Del", END: "End",
    NUMLOCK: "Num", NUMSLASH: "/", NUMSTAR: "*", NUMMINUS: "-", NUMPLUS: "+", NUMENTER: "Ent", NUMPERIOD: ".",
    CAPSLOCK: "Caps", LSHIFT: "Shift", RSHIFT: "Shift", LCTRL: "Ctrl", RCTRL: "Ctrl", LWIN: "Win", LALT: "Alt",
    RALT: "Alt", APPKEY: "Menu", SPACEBAR: "Space", UP: "↑", DOWN: "↓", LEFT: "←", RIGHT: "→", ENTER: "Enter",
    TAB: "Tab", ESC: "Esc", FN: "Fn",
};

export function keyLabel(name) {
    if (name in LABELS)
        return LABELS[name];
    return /^NUM\d$/.test(name) ? name.slice(3) : name;
}

// The keys the client names by their side ("LSHIFT", "RCTRL"): the side and the key's own name, or null.
export function sidedKey(value) {
    const match = /^([LR])(SHIFT|CTRL|ALT|WIN)$/.exec(String(value).toUpperCase());
    return match ? { side: match[1] === "L" ? "left" : "right", key: { SHIFT: "Shift", CTRL: "Ctrl", ALT: "Alt", WIN: "Win" }[match[2]] } : null;
}

// Every key with its position (21 x row + column), row and column.
export function keys() {
    const list = [];
    MATRIX.forEach((row, r) => row.forEach((name, c) => {
        if (name)
            list.push({ name, position: r * COLUMNS + c, row: r, column: c });
    }));
    return list;
}

// The keys inside the rectangle spanned by two keys (a drag from a to b).
export function keysBetween(a, b) {
    const top = Math.min(a.row, b.row);
    const bottom = Math.max(a.row, b.row);
    const left = Math.min(a.column, b.column);
    const right = Math.max(a.column, b.column);
    return keys().filter((k) => k.row >= top && k.row <= bottom && k.column >= left && k.column <= right);
}

// The configuration names keys as printed ("Esc", "~", "Num 7", "PgUp"); the matrix as the lighting frame
// does ("ESC", "TILDE", "NUM7", "PAGEUP").
const CONF_NAMES = {
    "~": "TILDE", "-": "MINUS", "=": "EQUAL", "[": "LBRACKET", "]": "RBRACKET", "\\": "BACKSLASH", ";": "SEMICOLON",
    "'": "QUOTE", ",": "COMMA", ".": "PERIOD", "/": "SLASH", SPACE: "SPACEBAR", MENU: "APPKEY", PRTSC: "PRINTSCREEN",
    SCRLK: "SCROLLLOCK", PGUP: "PAGEUP", PGDN: "PAGEDOWN", "NUM LOCK": "NUMLOCK", "NUM /": "NUMSLASH", "NUM *": "NUMSTAR",
    "NUM -": "NUMMINUS", "NUM +": "NUMPLUS", "NUM ENTER": "NUMENTER", "NUM .": "NUMPERIOD",
};

// The matrix key of a configuration key name, or "" for a key the matrix does not draw.
export function matrixName(confName) {
    const upper = String(confName || "").trim().toUpperCase();
    const name = CONF_NAMES[upper] || upper.replace(/^NUM (\d)$/, "NUM$1");
    return keys().some((k) => k.name === name) ? name : "";
}
