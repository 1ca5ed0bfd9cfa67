// The macro step model: steps ↔ the client's macro text (键盘按下(A)延迟(20)…),
// steps recorded from browser key and mouse events with their real delays,
// and the device memory a macro takes (3 bytes per record).

// Step kinds and the step names of the macro text.
export const STEP_NAMES = {
    keyDown: "键盘按下",
    keyUp: "键盘弹起",
    mouseDown: "鼠标按下",
    mouseUp: "鼠标弹起",
    wheelUp: "上滚动",
    wheelDown: "下滚动",
    absolute: "绝对定位XY",
    relative: "相对定位XY",
    delay: "延迟",
};
const KINDS_BY_NAME = Object.fromEntries(Object.entries(STEP_NAMES).map(([kind, name]) => [name, kind]));

export const MOUSE_BUTTONS = ["左键", "右键", "中键"];
export const SLOT_BYTES = 200;

export function stepText(step) {
    return STEP_NAMES[step.kind] + "(" + step.value + ")";
}

export function toText(steps) {
    return steps.map(stepText).join("");
}

// Reads a macro text; steps with unknown names or no argument are dropped, as the client drops them.
export function parse(text) {
    const steps = [];
    for (const piece of String(text || "").split(")")) {
        const open = piece.indexOf("(");
        if (open <= 0)
            continue;
        const kind = KINDS_BY_NAME[piece.slice(0, open).trim()];
        const value = piece.slice(open + 1).trim();
        if (kind && value)
            steps.push({ kind, value });
    }
    return steps;
}

// Device records a step takes.
export function recordCount(step) {
    switch (step.kind) {
    case "absolute":
        return 2;
    case "relative": {
        const [dx, dy] = String(step.value).split(",").map((n) => parseInt(n, 10) || 0);
        return (dx ? 1 : 0) + (dy ? 1 : 0);
    }
    default:
        return 1;
    }
}

export function deviceBytes(steps) {
    return 3 * steps.reduce((sum, step) => sum + recordCount(step), 0);
}

// A delay fits the device's 16-bit record.
export function clampDelay(ms) {
    return Math.max(0, Math.min(65535, Math.round(Number(ms) || 0)));
}

// Browser KeyboardEvent.code → the key name of a macro step.
export function keyName(code) {
    if (/^Key[A-Z]$/.test(code))
        return code.slice(3);
    if (/^Digit\d$/.test(code))
        return code.slice(5);
    if (/^F([1-9]|1[0-2])$/.test(code))
        return code;
    const names = {
        ControlLeft: "CTRL", ControlRight: "CTRL", ShiftLeft: "SHIFT", ShiftRight: "SHIFT", AltLeft: "ALT",
        AltRight: "ALT", MetaLeft: "WIN", MetaRight: "WIN", Enter: "ENTER", Space: "SPACE", Escape: "ESC",
        Tab: "TAB", Backspace: "BACKSPACE", ArrowUp: "UP", ArrowDown: "DOWN", ArrowLeft: "LEFT", ArrowRight: "RIGHT",
        CapsLock: "CAPSLOCK", Insert: "INSERT", Delete: "DELETE", Home: "HOME", End: "END", PageUp: "PAGE UP",
        PageDown: "PAGE DOWN",
    };
    return names[code] || "";
}

// Turns recorded input events ({ type: "keydown"|"keyup"|"mousedown"|"mouseup"|"wheel", code|button|deltaY, at })
// into steps with a delay step for every pause of at least minDelay ms; key repeats are dropped.
export function fromEvents(events, { minDelay = 1 } = {}) {
    const steps = [];
    const held = new Set();
    let last = null;
    for (const event of events) {
        let step = null;
        if (event.type === "keydown" || event.type === "keyup") {
            const name = keyName(event.code);
            if (!name)
                continue;
            if (event.type === "keydown") {
                if (held.has(name))
                    continue;
                held.add(name);
            } else {
                held.delete(name);
            }
            step = { kind: event.type === "keydown" ? "keyDown" : "keyUp", value: name };
        } else if (event.type === "mousedown" || event.type === "mouseup") {
            const button = MOUSE_BUTTONS[[0, 2, 1].indexOf(event.button)];
            if (!button)
                continue;
            step = { kind: event.type === "mousedown" ? "mouseDown" : "mouseUp", value: button };
        } else if (event.type === "wheel") {
            step = { kind: event.deltaY < 0 ? "wheelUp" : "wheelDown", value: "1" };
        } else {
            continue;
        }
        if (last !== null) {
            const pause = clampDelay(event.at - last);
            if (pause >= minDelay)
                steps.push({ kind: "delay", value: String(pause) });
        }
        last = event.at;
        steps.push(step);
    }
    return steps;
}

// The client's click track ("x:812,y:430Time:45296123;" per left-button
// release, T in ms since midnight) as moves and clicks with the real pauses
// between them. Only clicks at or after sinceMs count: the client's track
// keeps every click since it started.
export function fromTrack(track, sinceMs = 0) {
    const steps = [];
    let last = null;
    for (const match of String(track || "").matchAll(/x:(-?\d+),y:(-?\d+)Time:(\d+);/g)) {
        const [x, y, at] = [1, 2, 3].map((i) => parseInt(match[i], 10));
        if (at < sinceMs)
            continue;
        if (last !== null && at > last)
            steps.push({ kind: "delay", value: String(clampDelay(at - last)) });
        last = at;
        steps.push({ kind: "absolute", value: x + "," + y }, { kind: "mouseDown", value: "左键" },
            { kind: "mouseUp", value: "左键" });
    }
    return steps;
}

// Milliseconds since local midnight, as the client's track writes them.
export function timeOfDay(date = new Date()) {
    return ((date.getHours() * 60 + date.getMinutes()) * 60 + date.getSeconds()) * 1000 + date.getMilliseconds();
}
