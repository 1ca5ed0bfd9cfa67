// What the client's replies mean, said to people: one table from a command and
// its reply (or its failure and the reason the client gave) to a sentence in
// each of our languages. Command names and the client's own reply texts never
// reach the screen; a reply the table does not know gets the command's general
// sentence, and its text goes to the console only.
import { language } from "./i18n.js";
import { displayName, modelFor } from "./models.js";

// Sentences, by key, in every language. {device} is the model's short name ("M100").
export const SENTENCES = {
    "restDevice.mouse": {
        en: "The mouse is back to its factory settings.",
        fr: "La souris a retrouvé ses réglages d’usine.",
        zh: "鼠标已恢复出厂设置。",
    },
    "restDevice.keyboard": {
        en: "The keyboard is back to its factory settings.",
        fr: "Le clavier a retrouvé ses réglages d’usine.",
        zh: "键盘已恢复出厂设置。",
    },
    "restButtons": {
        en: "The buttons of {device} have their factory functions again.",
        fr: "Les boutons de {device} ont retrouvé leurs fonctions d’usine.",
        zh: "{device} 的按键已恢复出厂功能。",
    },
    "written": {
        en: "Written to {device}.",
        fr: "Enregistré dans {device}.",
        zh: "已写入 {device}。",
    },
    "macroSaved": {
        en: "The macro file is saved.",
        fr: "Le fichier de macro est enregistré.",
        zh: "宏文件已保存。",
    },
    "notConnected.write": {
        en: "Could not write to {device}: it is not connected. Plug it in and try again.",
        fr: "Impossible d’écrire dans {device} : il n’est pas branché. Branchez-le et réessayez.",
        zh: "无法写入 {device}：设备未连接。请插上设备后重试。",
    },
    "notConnected.read": {
        en: "Could not read {device}: it is not connected. Plug it in and try again.",
        fr: "Impossible de lire {device} : il n’est pas branché. Branchez-le et réessayez.",
        zh: "无法读取 {device}：设备未连接。请插上设备后重试。",
    },
    "writeFailed": {
        en: "Could not write to {device}. Check its cable and try again.",
        fr: "Impossible d’écrire dans {device}. Vérifiez son câble et réessayez.",
        zh: "无法写入 {device}。请检查连接线后重试。",
    },
    "readFailed": {
        en: "Could not read what {device} holds. Check its cable and try again.",
        fr: "Impossible de lire le contenu de {device}. Vérifiez son câble et réessayez.",
        zh: "无法读取 {device} 的设置。请检查连接线后重试。",
    },
    "restDeviceFailed": {
        en: "Could not restore the factory settings of {device}. Check its cable and try again.",
        fr: "Impossible de rétablir les réglages d’usine de {device}. Vérifiez son câble et réessayez.",
        zh: "无法恢复 {device} 的出厂设置。请检查连接线后重试。",
    },
    "noProfile": {
        en: "There is no profile named {name}.",
        fr: "Il n’y a pas de profil nommé {name}.",
        zh: "没有名为 {name} 的配置。",
    },
    "profileExists": {
        en: "A profile named {name} exists already.",
        fr: "Un profil nommé {name} existe déjà.",
        zh: "已有名为 {name} 的配置。",
    },
    "profileName": {
        en: "A profile name has 1 to 64 characters, not only spaces.",
        fr: "Un nom de profil a de 1 à 64 caractères, pas seulement des espaces.",
        zh: "配置名称为 1 到 64 个字符，且不能只有空格。",
    },
    "profileFailed": {
        en: "The profiles of {device} could not be changed. Try again.",
        fr: "Les profils de {device} n’ont pas pu être modifiés. Réessayez.",
        zh: "无法更改 {device} 的配置。请重试。",
    },
    "rulesFailed": {
        en: "The rules could not be saved. Try again.",
        fr: "Les règles n’ont pas pu être enregistrées. Réessayez.",
        zh: "无法保存规则。请重试。",
    },
    "backupOtherModel": {
        en: "This file is a backup of a {backup}, not of {device}.",
        fr: "Ce fichier est la sauvegarde d’un {backup}, pas de {device}.",
        zh: "此文件是 {backup} 的备份，不是 {device} 的。",
    },
    "backupOtherSerial": {
        en: "This file is a backup of another {device} (serial {backup}); this one has serial {serial}.",
        fr: "Ce fichier est la sauvegarde d’un autre {device} (numéro de série {backup}) ; celui-ci a le numéro {serial}.",
        zh: "此文件是另一台 {device}（序列号 {backup}）的备份；这台的序列号是 {serial}。",
    },
    "fileUnreadable": {
        en: "The file {file} cannot be read.",
        fr: "Le fichier {file} ne peut pas être lu.",
        zh: "无法读取文件 {file}。",
    },
    "fileUnwritable": {
        en: "The file {file} cannot be written.",
        fr: "Le fichier {file} ne peut pas être écrit.",
        zh: "无法写入文件 {file}。",
    },
    "notBackup": {
        en: "This file is not a backup, or it is damaged.",
        fr: "Ce fichier n’est pas une sauvegarde, ou il est endommagé.",
        zh: "此文件不是备份，或已损坏。",
    },
    "backupFolder": {
        en: "Choose a file name inside the backups folder.",
        fr: "Choisissez un nom de fichier dans le dossier des sauvegardes.",
        zh: "请选择备份文件夹中的文件名。",
    },
    "backupFailed": {
        en: "The backup of {device} could not be made or read back. Try again.",
        fr: "La sauvegarde de {device} n’a pas pu être faite ou relue. Réessayez.",
        zh: "无法完成 {device} 的备份或恢复。请重试。",
    },
    "gameMapFailed": {
        en: "Game mode could not take the map: the virtual keyboard and mouse are not available.",
        fr: "Le mode jeu n’a pas pu prendre la table : le clavier et la souris virtuels ne sont pas disponibles.",
        zh: "游戏模式无法载入映射：虚拟键盘和鼠标不可用。",
    },
    "macroSaveFailed": {
        en: "The macro file could not be saved.",
        fr: "Le fichier de macro n’a pas pu être enregistré.",
        zh: "无法保存宏文件。",
    },
    "macroLoadFailed": {
        en: "The macro file could not be read.",
        fr: "Le fichier de macro n’a pas pu être lu.",
        zh: "无法读取宏文件。",
    },
    "noFileChosen": {
        en: "No file was chosen.",
        fr: "Aucun fichier n’a été choisi.",
        zh: "未选择文件。",
    },
    "pointerFailed": {
        en: "The system pointer setting could not be changed.",
        fr: "Le réglage du pointeur du système n’a pas pu être modifié.",
        zh: "无法更改系统指针设置。",
    },
    "autostartFailed": {
        en: "The start with the desktop could not be changed.",
        fr: "Le démarrage avec le bureau n’a pas pu être modifié.",
        zh: "无法更改随桌面启动。",
    },
    "fileFailed": {
        en: "The file could not be read or written.",
        fr: "Le fichier n’a pas pu être lu ou écrit.",
        zh: "无法读取或写入文件。",
    },
    "failed": {
        en: "That did not work. Try again.",
        fr: "Cela n’a pas marché. Réessayez.",
        zh: "操作未成功。请重试。",
    },
    "timeout": {
        en: "tessavine did not answer within {seconds} s. Try again.",
        fr: "tessavine n’a pas répondu en {seconds} s. Réessayez.",
        zh: "tessavine 在 {seconds} 秒内没有响应。请重试。",
    },
    "canceled": {
        en: "The request was cancelled before tessavine answered.",
        fr: "La demande a été annulée avant la réponse de tessavine.",
        zh: "请求在 tessavine 响应前被取消。",
    },
    "unavailable": {
        en: "This page is not connected to tessavine. Open it from the tessavine window.",
        fr: "Cette page n’est pas reliée à tessavine. Ouvrez-la depuis la fenêtre de tessavine.",
        zh: "此页面未连接到 tessavine。请从 tessavine 窗口打开它。",
    },
    "invalid": {
        en: "The request could not be sent to tessavine.",
        fr: "La demande n’a pas pu être envoyée à tessavine.",
        zh: "无法向 tessavine 发送请求。",
    },
};

// The commands that change what a device holds, and those that read it.
const DEVICE_WRITES = new Set(["CustomButton", "WriteDeviceMultimedia", "WriteDeviceSn", "NotifyRGBDevice", "RestDevice",
    "RestButtonData", "ActivateProfile", "RestoreDevice"]);
const DEVICE_READS = new Set(["GetDeviceSettings", "GetDeviceStore", "ListProfiles", "SaveProfile", "BackupDevice",
    "RenameProfile", "DeleteProfile"]);
const PROFILE_COMMANDS = new Set(["ListProfiles", "SaveProfile", "ActivateProfile", "RenameProfile", "DeleteProfile"]);
const POINTER_COMMANDS = new Set(["modifyMouseAcce", "ModifyWindowAcceleratedSpeed", "ModifyMouseScrollLines",
    "modifyMouseScrollLinesX", "modifyMouseDoubleClick"]);

// A sentence of the table in a language, its {names} filled.
export function sentence(key, params = {}, code = language()) {
    const row = SENTENCES[key] || SENTENCES.failed;
    const text = row[code] || row.en;
    return text.replace(/\{(\w+)\}/g, (whole, name) => (name in params ? String(params[name]) : whole));
}

// The device a request names, for the sentences: its short name and kind.
function deviceOf(members) {
    const version = members && typeof members.Version === "string" ? members.Version : "";
    return { version, name: version ? displayName({ Version: version }) : "", kind: modelFor(version).kind };
}

// The reason of a failure text "Command failed: reason", or the text itself.
function reasonOf(command, text) {
    const prefix = command + " failed: ";
    return String(text || "").startsWith(prefix) ? String(text).slice(prefix.length) : String(text || "");
}

// The sentence for a successful reply, or "" when the page says what happened in its own words.
export function successSentence(command, members = {}, code = language()) {
    const device = deviceOf(members);
    switch (command) {
    case "RestDevice":
        return sentence("restDevice." + (device.kind === "keyboard" ? "keyboard" : "mouse"), {}, code);
    case "RestButtonData":
        return sentence("restButtons", { device: device.name }, code);
    case "SaveCommand":
        return sentence("macroSaved", {}, code);
    default:
        return DEVICE_WRITES.has(command) ? sentence("written", { device: device.name }, code) : "";
    }
}

// The sentence for a failure: kind is the request's end ("failure", "timeout", "canceled", "unavailable",
// "invalid"), text the client's reply, members the request's members. connected(version) tells whether a
// device is attached now (unknown: true).
export function failureSentence({ kind = "failure", command = "", text = "", members = {}, timeoutMs = 5000 } = {},
    { connected = () => true } = {}, code = language()) {
    if (kind === "timeout")
        return sentence("timeout", { seconds: Math.round(timeoutMs / 1000) }, code);
    if (kind !== "failure")
        return sentence(SENTENCES[kind] ? kind : "invalid", {}, code);
    const device = deviceOf(members);
    const reason = reasonOf(command, text);
    const say = (key, params = {}) => sentence(key, { device: device.name, ...params }, code);
    let match = /^no device (.+)$/.exec(reason);
    if (match || (device.version && !connected(device.version) && (DEVICE_WRITES.has(command) || DEVICE_READS.has(command)))) {
        const name = match ? displayName({ Version: match[1] }) : device.name;
        return sentence(DEVICE_WRITES.has(command) ? "notConnected.write" : "notConnected.read", { device: name }, code);
    }
    if ((match = /^no profile (.+)$/.exec(reason)))
        return say("noProfile", { name: match[1] });
    if ((match = /^a profile (.+) exists already$/.exec(reason)))
        return say("profileExists", { name: match[1] });
    if (/^a profile name has/.test(reason))
        return say("profileName");
    if ((match = /^the backup is of a (.+), not of a (.+)$/.exec(reason)))
        return say("backupOtherModel", { backup: match[1] });
    if ((match = /^the backup is of the device with serial (.*), this one has ([^;]*);/.exec(reason)))
        return say("backupOtherSerial", { backup: match[1], serial: match[2] });
    if ((match = /^cannot read (.+)$/.exec(reason)))
        return say("fileUnreadable", { file: match[1].split("/").pop() });
    if ((match = /^cannot write (.+)$/.exec(reason)))
        return say("fileUnwritable", { file: match[1].split("/").pop() });
    if (/^not a backup file|^the checksum does not match|^version: not a backup version|^properties\./.test(reason))
        return say("notBackup");
    if (/inside the backups folder|backup folder cannot be made/.test(reason))
        return say("backupFolder");
    if (command === "RestDevice" || command === "RestButtonData")
        return say("restDeviceFailed");
    if (command === "GetDeviceSettings" || command === "GetDeviceStore")
        return say("readFailed");
    if (DEVICE_WRITES.has(command) && !PROFILE_COMMANDS.has(command) && command !== "RestoreDevice")
        return say("writeFailed");
    if (PROFILE_COMMANDS.has(command))
        return say("profileFailed");
    if (command === "GetProfileRules" || command === "SetProfileRules")
        return say("rulesFailed");
    if (command === "BackupDevice" || command === "RestoreDevice")
        return say("backupFailed");
    if (command === "RefreshVirtualDrive")
        return say("gameMapFailed");
    if (command === "SaveCommand")
        return say("macroSaveFailed");
    if (command === "LoadCommand")
        return say("macroLoadFailed");
    if (/^(OpenFileDialog|saveFileDialog|openFileDialogEx)$/.test(command))
        return say("noFileChosen");
    if (POINTER_COMMANDS.has(command))
        return say("pointerFailed");
    if (command === "StartWithDesktop")
        return say("autostartFailed");
    if (/^(ReadFileToStr|ModifyFileFromStr)$/.test(command))
        return say("fileFailed");
    return say("failed");
}
