// Reads a model configuration ("GetLocalConf" text) into what the device tabs
// edit: buttons, DPI stages, report rate, lift, lighting rows and macro slots.
// Attribute names vary in case between models (name/Name, index/Index).

function attr(el, name) {
    return el.getAttribute(name) ?? el.getAttribute(name[0].toUpperCase() + name.slice(1)) ?? "";
}

export function parseXml(text) {
    const doc = new DOMParser().parseFromString(String(text || "").replace(/^\uFEFF/, "").trim(), "application/xml");
    return doc.querySelector("parsererror") ? null : doc;
}

export function readConf(doc) {
    const rows = doc ? Array.from(doc.getElementsByTagName("key")).concat(Array.from(doc.getElementsByTagName("Key"))) : [];
    const byName = new Map();
    for (const row of rows) {
        const name = attr(row, "name");
        if (!byName.has(name))
            byName.set(name, row);
    }
    const row = (name) => byName.get(name) || null;
    const number = (name, field = "value", fallback = 0) => {
        const r = row(name);
        const v = r ? parseInt(attr(r, field), 10) : NaN;
        return Number.isFinite(v) ? v : fallback;
    };
    const keyboard = (doc && doc.documentElement.getAttribute("Ver") || "").startsWith("K");
    const buttons = rows.filter((r) => attr(r, "length") === "15" && (keyboard ? /^Button\d+$/.test(attr(r, "name"))
        : (attr(r, "mode") === "1" || attr(r, "mode") === ""))).map((r) => ({
        // A keyboard key's value is also the key combination that gives the key back its own function.
        name: attr(r, "name"), label: keyboard ? attr(r, "value") : attr(r, "name"), key: keyboard ? attr(r, "value") : "",
        index: parseInt(attr(r, "index"), 10),
    })).filter((b) => Number.isFinite(b.index));
    const stages = [];
    for (let i = 0; row("Dpi" + i); ++i)
        stages.push({ index: number("Dpi" + i, "index"), dpi: number("Dpi" + i, "x", 800) });
    const indexOf = (name) => (row(name) ? number(name, "index", 0) : 0);
    const slots = rows.filter((r) => /^命令\d+$/.test(attr(r, "name"))).map((r) => parseInt(attr(r, "index"), 10));
    return {
        keyboard,
        buttons,
        stages,
        stageCount: row("全局DPI总数") ? number("全局DPI总数") : stages.length,
        stageCountIndex: indexOf("全局DPI总数"),
        currentStage: number("CurDpi", "value", 1),
        currentStageIndex: indexOf("CurDpi"),
        maxDpi: row("MaxDPI") ? number("MaxDPI") : 16000,
        reportRate: number("Reportrate", "value", 1),
        reportRateIndex: indexOf("Reportrate"),
        lift: number("Height", "value", 1),
        liftIndex: indexOf("Height"),
        light: keyboard
            ? { mode: indexOf("LightMode"), brightness: indexOf("LightBrightness"), speed: indexOf("LightSpeed"), colour: indexOf("LightRGB"),
                colourValue: row("LightRGB") ? attr(row("LightRGB"), "value") : "FF0000" }
            : { mode: indexOf("LightTheme1"), brightness: indexOf("LightBrightness1"), speed: indexOf("LightSpeed1"), colour: indexOf("LightRGB1"),
                colourValue: row("LightRGB1") ? attr(row("LightRGB1"), "value") : "FF0000" },
        macroSlots: slots,
    };
}

// The command packet's functions: [{ index, group, items: [{ name, command, type }] }]; the type is the
// button assignment's TaskType ("HOTKEY" for key combinations, "MOUSE" for device functions).
export function readPacket(doc) {
    if (!doc)
        return [];
    return Array.from(doc.getElementsByTagName("Packet")).map((packet) => ({
        index: packet.getAttribute("Index") || "",
        group: packet.getAttribute("Name") || "",
        items: Array.from(packet.getElementsByTagName("Item")).map((item) => ({
            name: item.getAttribute("Name") || "",
            command: item.getAttribute("Command") || "",
            type: (item.getAttribute("Type") || "").toLowerCase() === "keyboard" ? "HOTKEY" : "MOUSE",
        })),
    }));
}

// The function a mouse button has from the factory.
export const DEFAULT_FUNCTIONS = {
    左键: "单击左键()", 右键: "单击右键()", 中键: "单击中键()", 前进: "单击前进键()", 后退: "单击后退键()",
    DPI循环: "DPI循环", 精准定位: "精准定位",
};
