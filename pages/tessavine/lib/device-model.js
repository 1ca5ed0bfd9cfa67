// One device's settings as the device holds them ("GetDeviceSettings"), the
// one copy every tab of the device page renders from. Edits are changes to
// it: only what differs from the device is sent, the model follows each write
// that succeeded, and an undo step writes back what the device held before.
//
// A change is one of
//   { kind: "block", index, length, value }          "WriteDeviceMultimedia" (value as the block reads: "800", "FF0000", "0x01")
//   { kind: "button", mode, index, task, type, count, delay, playType, pointTo }   "CustomButton"
//   { kind: "keys", frame }                          "NotifyRGBDevice" (frame: Map key name → "RRGGBB")
import * as commands from "./commands.js";
import { keys as lightingKeys } from "./keyboard.js";

const HEADER_BYTES = 8;

// Blocks are compared as the device stores them: "0x1" and "0x01", "ff0000" and "FF0000" are the same.
export function sameBlockValue(a, b, length) {
    const norm = (v) => {
        const text = String(v ?? "").trim();
        if (Number(length) === 1)
            return /^0x/i.test(text) ? parseInt(text.slice(2), 16) : parseInt(text, 16);
        if (Number(length) === 3)
            return text.replace(/^#/, "").toUpperCase();
        return parseInt(text, 10);
    };
    return norm(a) === norm(b);
}

// The key colours of a kept frame (hex text, 1024 bytes: 8 bytes of header, then 3 per key position):
// a Map of the lit keys' names → "RRGGBB".
export function frameColours(hexText) {
    const text = String(hexText || "");
    const colours = new Map();
    if (!/^[0-9a-fA-F]*$/.test(text))
        return colours;
    for (const key of lightingKeys()) {
        const at = 2 * (HEADER_BYTES + 3 * key.position);
        const colour = text.slice(at, at + 6).toUpperCase();
        if (colour.length === 6 && colour !== "000000")
            colours.set(key.name, colour);
    }
    return colours;
}

// The frame text of key colours, as the client keeps it (the header stays zero).
export function coloursFrame(colours) {
    const bytes = new Array(1024).fill("00");
    for (const key of lightingKeys()) {
        const colour = colours.get(key.name);
        if (!colour)
            continue;
        const hex = String(colour).replace(/^#/, "").toUpperCase();
        for (let i = 0; i < 3; ++i)
            bytes[HEADER_BYTES + 3 * key.position + i] = hex.slice(2 * i, 2 * i + 2);
    }
    return bytes.join("");
}

// Reads a "GetDeviceSettings" reply; null when it is not one.
export function parseSettings(text) {
    let data;
    try {
        data = JSON.parse(text);
    } catch (e) {
        return null;
    }
    if (!data || typeof data !== "object" || typeof data.Version !== "string")
        return null;
    const valueOf = (member) => (member && typeof member === "object" ? String(member.value ?? "") : String(member ?? ""));
    const buttons = new Map();
    for (const b of Array.isArray(data.Buttons) ? data.Buttons : []) {
        if (!b || b.TaskIndex === undefined)
            continue;
        buttons.set(buttonKey(b.Mode ?? "1", b.TaskIndex), {
            name: String(b.Name ?? ""), mode: String(b.Mode ?? "1"), index: String(b.TaskIndex),
            raw: typeof b.Raw === "string" ? b.Raw : null,
            task: String(b.Task ?? ""), type: String(b.TaskType ?? ""), count: String(b.PlayCount ?? "1"),
            delay: String(b.PlayDelay ?? "0"), playType: String(b.PlayType ?? "1"), pointTo: String(b.PointTo ?? ""),
            source: String(b.source ?? ""),
        });
    }
    const blocks = new Map();
    for (const b of Array.isArray(data.Blocks) ? data.Blocks : []) {
        if (!b || b.Index === undefined)
            continue;
        blocks.set(String(b.Index), { name: String(b.Name ?? ""), index: String(b.Index), length: String(b.Length ?? ""),
            value: String(b.DrviceDataCode ?? ""), raw: typeof b.Raw === "string" ? b.Raw : null, source: String(b.source ?? "") });
    }
    return {
        version: data.Version,
        configuration: String(data.Configuration ?? ""),
        serial: valueOf(data.Sn),
        firmware: valueOf(data.Firmware),
        profile: valueOf(data.Profile),
        keyLighting: valueOf(data.KeyLighting),
        buttons,
        blocks,
    };
}

const buttonKey = (mode, index) => String(mode) + ":" + String(index);

// The request of one change.
export function requestOf(version, change) {
    switch (change.kind) {
    case "block":
        return commands.writeDeviceMultimedia(version, change.index, change.value, change.length);
    case "button":
        return commands.customButton({ version, mode: change.mode, index: change.index, task: change.task, type: change.type,
            count: change.count, delay: change.delay, playType: change.playType, pointTo: change.pointTo });
    default:
        return commands.notifyRGBDevice(version, change.frame, "setting");
    }
}

// Why an undo cannot put a value back: the device held bytes no request makes.
export class NotWritable extends Error {
    constructor(change) {
        super("not writable");
        this.name = "NotWritable";
        this.change = change;
    }
}

export class DeviceModel {
    constructor(bridge, version) {
        this.bridge = bridge;
        this.version = version;
        this.settings = null;
        this.listeners = [];
        this.loads = 0;
    }

    // Asks the device what it holds; true when it answered. Listeners hear every load.
    async load() {
        let reply;
        try {
            reply = await this.bridge.request(commands.getDeviceSettings(this.version), { timeoutMs: 15000 });
        } catch (e) {
            return false;
        }
        const settings = parseSettings(reply);
        if (!settings)
            return false;
        this.settings = settings;
        this.loads++;
        this.changed({ loaded: true });
        return true;
    }

    onChange(listener) {
        this.listeners.push(listener);
        return () => {
            this.listeners = this.listeners.filter((l) => l !== listener);
        };
    }

    changed(what) {
        for (const listener of this.listeners.slice())
            listener(this, what);
    }

    block(index) {
        return (this.settings && this.settings.blocks.get(String(index))) || null;
    }

    button(index, mode = 1) {
        return (this.settings && this.settings.buttons.get(buttonKey(mode, index))) || null;
    }

    // The kept per-key frame as key colours.
    keyColours() {
        return frameColours(this.settings ? this.settings.keyLighting : "");
    }

    // The change as the device holds it now (the value an undo writes back); null when the model does not know it.
    current(change) {
        if (change.kind === "block") {
            const block = this.block(change.index);
            if (!block)
                return null;
            if (block.raw !== null && block.raw !== undefined)
                return { kind: "block", index: String(change.index), length: String(change.length), raw: block.raw };
            return { kind: "block", index: String(change.index), length: String(change.length), value: block.value };
        }
        if (change.kind === "button") {
            const b = this.button(change.index, change.mode ?? 1);
            if (!b)
                return null;
            if (b.raw !== null)
                return { kind: "button", mode: b.mode, index: b.index, raw: b.raw, pointTo: change.pointTo };
            return { kind: "button", mode: b.mode, index: b.index, task: b.task, type: b.type, count: b.count, delay: b.delay,
                playType: b.playType, pointTo: change.pointTo ?? b.pointTo };
        }
        return { kind: "keys", frame: this.keyColours() };
    }

    // Whether writing the change would alter what the device holds.
    differs(change) {
        const now = this.current(change);
        if (!now)
            return true;
        if (change.kind === "block")
            return now.raw !== undefined || change.raw !== undefined || !sameBlockValue(now.value, change.value, change.length);
        if (change.kind === "button")
            return now.raw !== undefined || change.raw !== undefined
                || ["task", "type", "count", "delay", "playType"].some((k) => String(now[k]) !== String(change[k] ?? defaults[k]));
        return coloursFrame(now.frame) !== coloursFrame(change.frame);
    }

    // Sends the changes that differ from the device, in order, and follows each success in the model;
    // rejects at the first failed write (the model keeps what was written until then). Changes no request
    // can make (raw) are left out and make it reject with NotWritable once the others are written.
    // Resolves with the number of writes sent.
    async write(changes) {
        let sent = 0;
        let unwritable = null;
        try {
            for (const change of changes) {
                if (!this.differs(change))
                    continue;
                if (change.raw !== undefined) {
                    unwritable = unwritable || change;
                    continue;
                }
                await this.bridge.request(requestOf(this.version, change), { timeoutMs: change.kind === "button" ? 8000 : 5000 });
                this.follow(change);
                sent++;
            }
        } finally {
            if (sent)
                this.changed({ written: changes });
        }
        if (unwritable)
            throw new NotWritable(unwritable);
        return sent;
    }

    // The model after a write that succeeded (a model the device never answered keeps what was written).
    follow(change) {
        if (!this.settings)
            this.settings = { version: this.version, configuration: "", serial: "", firmware: "", profile: "", keyLighting: "",
                buttons: new Map(), blocks: new Map() };
        if (change.kind === "block") {
            const block = this.block(change.index);
            if (block) {
                block.value = String(change.value);
                block.raw = null;
                block.source = "device";
            } else {
                this.settings.blocks.set(String(change.index), { name: "", index: String(change.index), length: String(change.length),
                    value: String(change.value), raw: null, source: "device" });
            }
        } else if (change.kind === "button") {
            const key = buttonKey(change.mode ?? 1, change.index);
            const before = this.settings.buttons.get(key) || { name: "" };
            this.settings.buttons.set(key, { ...before, mode: String(change.mode ?? 1), index: String(change.index), raw: null,
                task: String(change.task ?? ""), type: String(change.type ?? ""), count: String(change.count ?? defaults.count),
                delay: String(change.delay ?? defaults.delay), playType: String(change.playType ?? defaults.playType),
                pointTo: String(change.pointTo ?? ""), source: "device" });
        } else {
            this.settings.keyLighting = coloursFrame(change.frame);
        }
    }

    // An undo step for the changes: it writes them, and undoing writes back what the device held before
    // (only the parts that change). Returns null when nothing would change.
    step(label, changes) {
        const after = changes.filter((c) => this.differs(c));
        if (!after.length)
            return null;
        // What the device held; where the model does not know it, the step cannot be undone (raw "").
        const before = after.map((c) => this.current(c) || { ...c, raw: "" }).reverse();
        return { label, apply: () => this.write(after), revert: () => this.write(before) };
    }
}

const defaults = { count: "1", delay: "0", playType: "1" };
