// Our own texts in the three languages of the command packets: Chinese
// ("zh", packet "Default"), English ("en", "DefaultEn") and French ("fr",
// "DefaultFr"). A missing text falls back to English, then to its key.

import en from "./texts/en.js";
import fr from "./texts/fr.js";
import zh from "./texts/zh.js";

const TEXTS = { en, zh, fr };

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

// A whole percentage as the language writes it ("42%", "42 %").
export function percent(value, code = language()) {
    const whole = Math.max(0, Math.min(100, Math.round(Number(value) || 0)));
    return new Intl.NumberFormat(code, { style: "percent", maximumFractionDigits: 0 }).format(whole / 100);
}

// The text for a name of the client's own (a button name "左键" under prefix "button."), or the name itself.
export function nameOf(prefix, name, code = language()) {
    const key = prefix + name;
    return key in (TEXTS[code] || TEXTS.en) ? t(key, {}, code) : String(name);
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
