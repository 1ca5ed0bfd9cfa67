// Our own texts in the three languages of the command packets: Chinese
// ("zh", packet "Default"), English ("en", "DefaultEn") and French ("fr",
// "DefaultFr"). A missing text falls back to English, then to its key.

const TEXTS = {
    en: {
        "app.title": "Tessavine",
        "nav.back": "Back to the devices",
        "nav.home": "Devices",
        "nav.gamemode": "Game mode",
        "nav.music": "Music lighting",
        "nav.profiles": "Profiles",
        "nav.settings": "Settings",
        "window.minimise": "Minimise",
        "window.maximise": "Maximise",
        "window.restore": "Restore",
        "window.close": "Close",
        "undo": "Undo",
        "redo": "Redo",
        "error.failure": "{command} failed: {text}",
        "error.failureNoText": "{command} failed.",
        "error.canceled": "{command} was cancelled before the client answered.",
        "error.timeout": "The client did not answer {command} within {seconds} s.",
        "error.unavailable": "This page is not connected to the client, so {command} cannot be sent.",
        "error.invalid": "{command} could not be sent: {text}",
        "home.heading": "Devices",
        "home.looking": "Looking for devices…",
        "home.count": "{count} device(s)",
        "home.arrived": "A device was connected.",
        "home.removed": "A device was removed.",
        "home.serial": "Serial {serial}",
        "home.firmware": "Firmware {version}",
        "home.updateAvailable": "Firmware update available",
        "home.open": "Configure {name}",
        "home.kind.mouse": "Mouse",
        "home.kind.keyboard": "Keyboard",
        "help.title": "No device found",
        "help.intro": "The client sees no supported mouse or keyboard. Please check:",
        "help.cable": "The cable: plug the device straight into the computer (not through a hub) and try another port.",
        "help.permissions": "Device permissions: your user must be allowed to open the device's hidraw node (/dev/hidraw*).",
        "help.udev": "The udev rule: install the rule shipped with tessavine into /etc/udev/rules.d/, then run “udevadm control --reload” and re-plug the device.",
        "help.other": "Another program holding the device: close other configuration tools.",
        "help.retry": "Look again",
        "device.tabs": "Device settings",
        "tab.buttons": "Buttons",
        "tab.performance": "Performance",
        "tab.lighting": "Lighting",
        "tab.macros": "Macros",
        "tab.firmware": "Firmware",
        "device.notFound": "This device is no longer connected.",
        "device.noConf": "No configuration is known for this model; only the firmware tab is available.",
        "buttons.pick": "Choose a button on the drawing, then its function.",
        "buttons.button": "Button",
        "buttons.function": "Function",
        "buttons.assign": "Assign",
        "buttons.restoreButton": "Restore this button",
        "buttons.restoreDevice": "Restore the whole device",
        "buttons.confirmDevice": "Restore every setting of this device to its defaults?",
        "buttons.confirmButtons": "Restore the button assignments of this device?",
        "buttons.written": "{button}: {function} written to the device.",
        "buttons.disabled": "Disabled",
        "buttons.key": "Key or combination",
        "buttons.keyHint": "for example Ctrl+C",
        "buttons.macro": "Macro",
        "perf.stages": "DPI stages",
        "perf.stageCount": "Number of stages",
        "perf.stage": "Stage {n}",
        "perf.active": "Active stage",
        "perf.reportRate": "Report rate",
        "perf.lift": "Lift-off distance",
        "perf.apply": "Write to the device",
        "perf.written": "Written to the device.",
        "perf.range": "DPI between {min} and {max}",
        "light.effect": "Effect",
        "light.colour": "Colour",
        "light.brightness": "Brightness",
        "light.speed": "Speed",
        "light.fill": "Fill selection",
        "light.clear": "Clear",
        "light.swatches": "Saved colours",
        "light.saveSwatch": "Save colour",
        "light.preview": "Live preview on the device",
        "light.selected": "{count} key(s) selected",
        "macro.list": "Macros",
        "macro.new": "New macro",
        "macro.record": "Record",
        "macro.stop": "Stop",
        "macro.clicks": "Record click positions",
        "macro.addStep": "Add step",
        "macro.delete": "Delete",
        "macro.repeat": "Repeat",
        "macro.repeatCount": "Times",
        "macro.write": "Write to button",
        "macro.save": "Save to file",
        "macro.load": "Load from file",
        "macro.memory": "Device macro memory: {used} of {total} bytes",
        "macro.name": "Name",
        "fw.current": "Installed version",
        "fw.available": "Available version",
        "fw.update": "Update firmware",
        "fw.confirm": "Update the firmware now? Do not unplug the device until it is done.",
        "fw.progress": "Updating… {percent}%",
        "fw.done": "The firmware was updated.",
        "fw.failed": "The firmware update failed; the device may stay in its boot loader. Try again.",
        "fw.upToDate": "The firmware is up to date.",
        "confirm.yes": "Yes",
        "confirm.no": "Cancel",
        "settings.language": "Language",
    },
    zh: {
        "app.title": "Tessavine电竞",
        "nav.back": "返回设备列表",
        "nav.home": "设备",
        "nav.gamemode": "游戏模式",
        "nav.music": "音乐灯效",
        "nav.profiles": "配置文件",
        "nav.settings": "设置",
        "window.minimise": "最小化",
        "window.maximise": "最大化",
        "window.restore": "还原",
        "window.close": "关闭",
        "undo": "撤销",
        "redo": "重做",
        "error.failure": "{command} 失败：{text}",
        "error.failureNoText": "{command} 失败。",
        "error.canceled": "{command} 在客户端回复前被取消。",
        "error.timeout": "客户端在 {seconds} 秒内没有回复 {command}。",
        "error.unavailable": "本页面未连接到客户端，无法发送 {command}。",
        "error.invalid": "无法发送 {command}：{text}",
        "home.heading": "设备",
        "home.looking": "正在查找设备…",
        "home.count": "{count} 个设备",
        "home.arrived": "已连接一个设备。",
        "home.removed": "已移除一个设备。",
        "home.serial": "序列号 {serial}",
        "home.firmware": "固件 {version}",
        "home.updateAvailable": "有可用的固件更新",
        "home.open": "设置 {name}",
        "home.kind.mouse": "鼠标",
        "home.kind.keyboard": "键盘",
        "help.title": "未找到设备",
        "help.intro": "客户端没有发现支持的鼠标或键盘。请检查：",
        "help.cable": "线缆：将设备直接插到电脑上（不要经过集线器），并尝试其他接口。",
        "help.permissions": "设备权限：当前用户需要能打开设备的 hidraw 节点（/dev/hidraw*）。",
        "help.udev": "udev 规则：把 tessavine 附带的规则安装到 /etc/udev/rules.d/，运行 “udevadm control --reload” 后重新插拔设备。",
        "help.other": "其他程序占用了设备：请关闭其他配置工具。",
        "help.retry": "重新查找",
        "device.tabs": "设备设置",
        "tab.buttons": "按键",
        "tab.performance": "性能",
        "tab.lighting": "灯效",
        "tab.macros": "宏",
        "tab.firmware": "固件",
        "device.notFound": "该设备已断开连接。",
        "device.noConf": "没有该型号的配置，只能使用固件页。",
        "buttons.pick": "先在图上选择一个按键，再选择它的功能。",
        "buttons.button": "按键",
        "buttons.function": "功能",
        "buttons.assign": "设置",
        "buttons.restoreButton": "恢复此按键",
        "buttons.restoreDevice": "恢复整个设备",
        "buttons.confirmDevice": "将此设备的所有设置恢复为默认值？",
        "buttons.confirmButtons": "恢复此设备的按键设置？",
        "buttons.written": "{button}：{function} 已写入设备。",
        "buttons.disabled": "禁用",
        "buttons.key": "按键或组合键",
        "buttons.keyHint": "例如 Ctrl+C",
        "buttons.macro": "宏",
        "perf.stages": "DPI 档位",
        "perf.stageCount": "档位数量",
        "perf.stage": "第 {n} 档",
        "perf.active": "当前档位",
        "perf.reportRate": "回报率",
        "perf.lift": "静默高度",
        "perf.apply": "写入设备",
        "perf.written": "已写入设备。",
        "perf.range": "DPI 范围 {min} 到 {max}",
        "light.effect": "灯效",
        "light.colour": "颜色",
        "light.brightness": "亮度",
        "light.speed": "速度",
        "light.fill": "填充所选按键",
        "light.clear": "清除",
        "light.swatches": "已保存的颜色",
        "light.saveSwatch": "保存颜色",
        "light.preview": "在设备上实时预览",
        "light.selected": "已选择 {count} 个按键",
        "macro.list": "宏列表",
        "macro.new": "新建宏",
        "macro.record": "录制",
        "macro.stop": "停止",
        "macro.clicks": "录制点击位置",
        "macro.addStep": "添加步骤",
        "macro.delete": "删除",
        "macro.repeat": "重复",
        "macro.repeatCount": "次数",
        "macro.write": "写入按键",
        "macro.save": "保存到文件",
        "macro.load": "从文件载入",
        "macro.memory": "设备宏存储：已用 {used} / {total} 字节",
        "macro.name": "名称",
        "fw.current": "当前版本",
        "fw.available": "可用版本",
        "fw.update": "更新固件",
        "fw.confirm": "现在更新固件吗？完成前请不要拔出设备。",
        "fw.progress": "正在更新… {percent}%",
        "fw.done": "固件已更新。",
        "fw.failed": "固件更新失败，设备可能停留在引导模式。请重试。",
        "fw.upToDate": "固件已是最新版本。",
        "confirm.yes": "确定",
        "confirm.no": "取消",
        "settings.language": "语言",
    },
    fr: {
        "app.title": "Tessavine",
        "nav.back": "Retour aux périphériques",
        "nav.home": "Périphériques",
        "nav.gamemode": "Mode jeu",
        "nav.music": "Éclairage musical",
        "nav.profiles": "Profils",
        "nav.settings": "Réglages",
        "window.minimise": "Réduire",
        "window.maximise": "Agrandir",
        "window.restore": "Restaurer",
        "window.close": "Fermer",
        "undo": "Annuler",
        "redo": "Rétablir",
        "error.failure": "Échec de {command} : {text}",
        "error.failureNoText": "Échec de {command}.",
        "error.canceled": "{command} a été annulé avant la réponse du client.",
        "error.timeout": "Le client n’a pas répondu à {command} en {seconds} s.",
        "error.unavailable": "Cette page n’est pas reliée au client : impossible d’envoyer {command}.",
        "error.invalid": "Impossible d’envoyer {command} : {text}",
        "home.heading": "Périphériques",
        "home.looking": "Recherche des périphériques…",
        "home.count": "{count} périphérique(s)",
        "home.arrived": "Un périphérique a été branché.",
        "home.removed": "Un périphérique a été retiré.",
        "home.serial": "N° de série {serial}",
        "home.firmware": "Micrologiciel {version}",
        "home.updateAvailable": "Mise à jour du micrologiciel disponible",
        "home.open": "Configurer {name}",
        "home.kind.mouse": "Souris",
        "home.kind.keyboard": "Clavier",
        "help.title": "Aucun périphérique trouvé",
        "help.intro": "Le client ne voit aucune souris ni aucun clavier pris en charge. Vérifiez :",
        "help.cable": "Le câble : branchez le périphérique directement sur l’ordinateur (sans concentrateur) et essayez un autre port.",
        "help.permissions": "Les droits : votre utilisateur doit pouvoir ouvrir le nœud hidraw du périphérique (/dev/hidraw*).",
        "help.udev": "La règle udev : installez la règle fournie avec tessavine dans /etc/udev/rules.d/, lancez « udevadm control --reload » puis rebranchez le périphérique.",
        "help.other": "Un autre programme utilise le périphérique : fermez les autres outils de configuration.",
        "help.retry": "Chercher à nouveau",
        "device.tabs": "Réglages du périphérique",
        "tab.buttons": "Boutons",
        "tab.performance": "Performances",
        "tab.lighting": "Éclairage",
        "tab.macros": "Macros",
        "tab.firmware": "Micrologiciel",
        "device.notFound": "Ce périphérique n’est plus branché.",
        "device.noConf": "Aucune configuration connue pour ce modèle ; seul l’onglet micrologiciel est disponible.",
        "buttons.pick": "Choisissez un bouton sur le dessin, puis sa fonction.",
        "buttons.button": "Bouton",
        "buttons.function": "Fonction",
        "buttons.assign": "Attribuer",
        "buttons.restoreButton": "Rétablir ce bouton",
        "buttons.restoreDevice": "Rétablir tout le périphérique",
        "buttons.confirmDevice": "Rétablir tous les réglages de ce périphérique ?",
        "buttons.confirmButtons": "Rétablir les boutons de ce périphérique ?",
        "buttons.written": "{button} : {function} écrit dans le périphérique.",
        "buttons.disabled": "Désactivé",
        "buttons.key": "Touche ou combinaison",
        "buttons.keyHint": "par exemple Ctrl+C",
        "buttons.macro": "Macro",
        "perf.stages": "Paliers DPI",
        "perf.stageCount": "Nombre de paliers",
        "perf.stage": "Palier {n}",
        "perf.active": "Palier actif",
        "perf.reportRate": "Taux de rapport",
        "perf.lift": "Distance de levée",
        "perf.apply": "Écrire dans le périphérique",
        "perf.written": "Écrit dans le périphérique.",
        "perf.range": "DPI entre {min} et {max}",
        "light.effect": "Effet",
        "light.colour": "Couleur",
        "light.brightness": "Luminosité",
        "light.speed": "Vitesse",
        "light.fill": "Remplir la sélection",
        "light.clear": "Effacer",
        "light.swatches": "Couleurs enregistrées",
        "light.saveSwatch": "Enregistrer la couleur",
        "light.preview": "Aperçu en direct sur le périphérique",
        "light.selected": "{count} touche(s) sélectionnée(s)",
        "macro.list": "Macros",
        "macro.new": "Nouvelle macro",
        "macro.record": "Enregistrer",
        "macro.stop": "Arrêter",
        "macro.clicks": "Enregistrer les positions des clics",
        "macro.addStep": "Ajouter une étape",
        "macro.delete": "Supprimer",
        "macro.repeat": "Répéter",
        "macro.repeatCount": "Fois",
        "macro.write": "Écrire sur le bouton",
        "macro.save": "Enregistrer dans un fichier",
        "macro.load": "Charger un fichier",
        "macro.memory": "Mémoire des macros : {used} sur {total} octets",
        "macro.name": "Nom",
        "fw.current": "Version installée",
        "fw.available": "Version disponible",
        "fw.update": "Mettre à jour",
        "fw.confirm": "Mettre à jour le micrologiciel maintenant ? Ne débranchez pas le périphérique avant la fin.",
        "fw.progress": "Mise à jour… {percent} %",
        "fw.done": "Le micrologiciel a été mis à jour.",
        "fw.failed": "La mise à jour a échoué ; le périphérique peut rester en mode chargeur. Réessayez.",
        "fw.upToDate": "Le micrologiciel est à jour.",
        "confirm.yes": "Oui",
        "confirm.no": "Annuler",
        "settings.language": "Langue",
    },
};

export const LANGUAGES = [
    { code: "zh", name: "中文", packet: "Default" },
    { code: "en", name: "English", packet: "DefaultEn" },
    { code: "fr", name: "Français", packet: "DefaultFr" },
];

const STORAGE_KEY = "tessavine.language";
let current = null;

function storage() {
    try {
        return globalThis.localStorage || null;
    } catch (e) {
        return null;
    }
}

// The language a browser locale text picks: zh-*, fr-*, else English.
export function languageFor(locale) {
    const text = String(locale || "").toLowerCase();
    if (text.startsWith("zh"))
        return "zh";
    if (text.startsWith("fr"))
        return "fr";
    return "en";
}

export function language() {
    if (!current) {
        const stored = storage() && storage().getItem(STORAGE_KEY);
        current = TEXTS[stored] ? stored : languageFor(globalThis.navigator && globalThis.navigator.language);
    }
    return current;
}

export function setLanguage(code) {
    if (!TEXTS[code])
        return false;
    current = code;
    const store = storage();
    if (store)
        store.setItem(STORAGE_KEY, code);
    if (globalThis.document)
        globalThis.document.documentElement.lang = code;
    return true;
}

// The command packet of the current language ("GetLocalConf" name).
export function commandPacket(code = language()) {
    const entry = LANGUAGES.find((l) => l.code === code);
    return entry ? entry.packet : "DefaultEn";
}

export function t(key, params = {}, code = language()) {
    const table = TEXTS[code] || TEXTS.en;
    const text = key in table ? table[key] : (key in TEXTS.en ? TEXTS.en[key] : key);
    return text.replace(/\{(\w+)\}/g, (whole, name) => (name in params ? String(params[name]) : whole));
}

// Every key of every language, for the completeness test.
export function keys(code) {
    return Object.keys(TEXTS[code] || {});
}

// Fills elements marked data-i18n (text), data-i18n-label (aria-label and title)
// and data-i18n-placeholder below root.
export function applyTexts(root) {
    root.querySelectorAll("[data-i18n]").forEach((el) => { el.textContent = t(el.dataset.i18n); });
    root.querySelectorAll("[data-i18n-label]").forEach((el) => {
        el.setAttribute("aria-label", t(el.dataset.i18nLabel));
        el.title = t(el.dataset.i18nLabel);
    });
    root.querySelectorAll("[data-i18n-placeholder]").forEach((el) => {
        el.placeholder = t(el.dataset.i18nPlaceholder);
    });
}
