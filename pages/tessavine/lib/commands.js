// The requests of every command the pages send, and readers of their replies:
// the one place a page builds a request (no page writes its own "FuncName").
// Every member is sent as text, as the client reads them, except where the
// client reads a JSON value (the profile rules).

const text = (value) => (value === undefined || value === null ? "" : String(value));

export const getDevicesList = () => ({ FuncName: "GetDevicesList" });
export const getLocalConf = (name) => ({ FuncName: "GetLocalConf", Name: text(name) });
export const getVirtualDevice = () => ({ FuncName: "GetVirtualDevice" });
export const restDevice = (version) => ({ FuncName: "RestDevice", Version: text(version) });
export const restButtonData = (version) => ({ FuncName: "RestButtonData", Version: text(version) });

// One button assignment. type: "MOUSE", "HOTKEY", "MACRO", "MACROS", "MULTIMEDIA", "DISABLED", ...
export function customButton({ version, mode = 1, index, task, type, count = 1, delay = 0, playType = 1, pointTo = "" }) {
    return {
        FuncName: "CustomButton",
        Version: text(version),
        Mode: text(mode),
        TaskIndex: text(index),
        Task: text(task),
        TaskType: text(type),
        PlayCount: text(count),
        PlayDelay: text(delay),
        PlayType: text(playType),
        PointTo: text(pointTo),
    };
}

export function writeDeviceMultimedia(version, index, code, length) {
    return { FuncName: "WriteDeviceMultimedia", Version: text(version), Index: text(index), Length: text(length),
        DrviceDataCode: text(code) };
}

// A device code string for a run of bytes: "0x.." items joined by ",".
export function codeString(bytes) {
    return bytes.map((b) => "0x" + (b & 0xff).toString(16).toUpperCase().padStart(2, "0")).join(",");
}

// The lighting items of a key → colour map ("ESC" → "FF0000"): "ESC#FF0000", ...
export function lightingItems(colours) {
    const entries = colours instanceof Map ? [...colours.entries()] : Object.entries(colours);
    return entries.map(([name, colour]) => name + "#" + String(colour).replace(/^#/, "").toUpperCase());
}

// source "music": a frame of music lighting, which the client drops once the music has stopped; "setting": colours
// the user set (not a preview), which the client keeps at once as the keyboard's lighting.
// A frame lights exactly its keys and darkens the rest; the client ignores a frame of no keys, so a dark
// keyboard is sent as one key lit black.
export function notifyRGBDevice(version, colours, source) {
    const items = lightingItems(colours);
    const request = { FuncName: "NotifyRGBDevice", Version: text(version),
        Data: JSON.stringify(items.length ? items : ["ESC#000000"]) };
    if (source)
        request.Source = text(source);
    return request;
}

export const getFirmwareOffer = (version) => ({ FuncName: "GetFirmwareOffer", Version: text(version) });
export const executeUpdateFirmware = (version, path) => ({ FuncName: "ExecuteUpdateFirmware", Version: text(version),
    FilePath: text(path) });
export const refreshVirtualDrive = (xml) => ({ FuncName: "RefreshVirtualDrive", VirtualStr: text(xml) });
export const getVirtualDeviceStatus = () => ({ FuncName: "GetVirtualDeviceStatus" });
export const getGameMode = () => ({ FuncName: "GetGameMode" });
// Game mode on or off, and/or its mode (-1 default, 0..2 the game modes); a member left out stays.
export function setGameMode({ on, mode } = {}) {
    const request = { FuncName: "SetGameMode" };
    if (on !== undefined)
        request.On = on ? "true" : "false";
    if (mode !== undefined)
        request.Mode = text(mode);
    return request;
}
export const readFileToStr = (path, xpath = "") => ({ FuncName: "ReadFileToStr", FilePath: text(path), Xpath: text(xpath) });
export const modifyFileFromStr = (path, content) => ({ FuncName: "ModifyFileFromStr", FilePath: text(path),
    ContentStr: text(content) });
export const saveXml = () => ({ FuncName: "savexml" });
export const saveCommand = (macroText) => ({ FuncName: "SaveCommand", CommandString: text(macroText) });
export const loadCommand = () => ({ FuncName: "LoadCommand" });
export const openFileDialog = () => ({ FuncName: "OpenFileDialog" });
export const saveFileDialog = () => ({ FuncName: "saveFileDialog" });
export const mouseTracks = (status) => ({ FuncName: "mouseTracks", status: text(status) });
export const musicPlay = (event, members = {}) => {
    const request = { FuncName: "RGBMusicPlay", Event: text(event) };
    for (const [key, value] of Object.entries(members))
        request[key] = text(value);
    return request;
};
export const getMusicInfo = () => ({ FuncName: "GetMusicInfo" });
export const loadUrl = (url) => ({ FuncName: "loadurl", url: text(url) });

// What the device holds now, in the terms of the requests above (see lib/device-model.js).
export const getDeviceSettings = (version) => ({ FuncName: "GetDeviceSettings", Version: text(version) });

// Named profiles of a device and the per-application rules.
export const listProfiles = (version) => ({ FuncName: "ListProfiles", Version: text(version) });
export const saveProfile = (version, name) => ({ FuncName: "SaveProfile", Version: text(version), Name: text(name) });
export const activateProfile = (version, name) => ({ FuncName: "ActivateProfile", Version: text(version), Name: text(name) });
export const deleteProfile = (version, name) => ({ FuncName: "DeleteProfile", Version: text(version), Name: text(name) });
export const renameProfile = (version, name, newName) => ({ FuncName: "RenameProfile", Version: text(version), Name: text(name),
    NewName: text(newName) });
export const getProfileRules = () => ({ FuncName: "GetProfileRules" });
export const setProfileRules = (rules) => ({ FuncName: "SetProfileRules", Rules: rules });

// A device's backup file in the backups folder; a dry run of the restore lists its changes.
export const backupDevice = (version, path) => ({ FuncName: "BackupDevice", Version: text(version), FilePath: text(path) });
export const restoreDevice = (version, path, { dryRun = false, confirm = false } = {}) => {
    const request = { FuncName: "RestoreDevice", Version: text(version), FilePath: text(path), DryRun: dryRun ? "true" : "false" };
    if (!dryRun)
        request.Confirm = confirm ? "true" : "false";
    return request;
};

// The client itself: its checks, the autostart entry ("1", "0" or "?" to read), its update.
export const getDiagnostics = () => ({ FuncName: "GetDiagnostics" });
export const startWithDesktop = (enable) => ({ FuncName: "StartWithDesktop", Enable: text(enable) });
export const executeUpdateClient = (path) => ({ FuncName: "ExecuteUpdateClient", FilePath: text(path) });

// A system pointer setting: its command and the number "Num".
export const pointerSetting = (command, n) => ({ FuncName: text(command), Num: n });

// Windows: a view of its own, minimise, close (the main window hides; a view closes).
export const openView = (url, width, height) => ({ FuncName: "OpenView", Url: text(url), Width: text(width), Height: text(height) });
export const minimiseWindow = () => ({ FuncName: "MinisizeWindow" });
export const closeWindow = (popup) => ({ FuncName: popup ? "CloseView" : "CloseX" });

// The device objects of a "GetDevicesList" reply; anything else reads as no device.
export function parseDevices(reply) {
    try {
        const list = JSON.parse(reply);
        return Array.isArray(list) ? list.filter((d) => d && typeof d.Version === "string" && d.Version) : [];
    } catch (e) {
        return [];
    }
}
